/*
 * Answers prompts without waiting for anyone. Messages are written to the log and to standard
 * error, whereas questions and file choices are logged with the answer taken and return at once.
 * Callers therefore see a cancelled dialog or their own default.
 */
#include "core/consoleprompts.h"

#include "core/logwriter.h"

#include <cstdio>

namespace {
void printToStandardError(const QString& text)
{
    const QByteArray bytes = text.toLocal8Bit();
    // The text is passed as an argument, not as the format, so a percent sign in a message prints
    // as it is.
    std::fprintf(stderr, "%s\n", bytes.constData());
    std::fflush(stderr);
}
} // namespace

void ConsolePrompts::showMessage(Icon icon, const QString& title, const QString& text)
{
    const QString line = title + QStringLiteral(": ") + text;
    // Any icon other than Critical or Warning is logged as information.
    const qint16 level = icon == Icon::Critical  ? LogWriter::Error
                         : icon == Icon::Warning ? LogWriter::Warning
                                                 : LogWriter::Information;
    // The log puts its level word in front itself; a title that is that word would show twice.
    m_log.writeLog(m_log.prefixed(QString(), level) == title + QStringLiteral(": ") ? text : line, false,
                   level);
    printToStandardError(line);
}

// The caller's safeDefault becomes the real answer, so it must be the choice that is acceptable
// with nobody present.
bool ConsolePrompts::askYesNo(const QString& title, const QString& text, bool safeDefault)
{
    m_log.info(title + QStringLiteral(": ") + text + QStringLiteral(" -> ") +
               (safeDefault ? QStringLiteral("yes") : QStringLiteral("no")) +
               QStringLiteral(" (no display to ask on)"));
    return safeDefault;
}

// The proposed text is not used as an answer: nullopt tells the caller that the question was
// cancelled.
std::optional<QString> ConsolePrompts::askText(const QString& title, const QString& prompt, const QString&)
{
    m_log.info(title + QStringLiteral(": ") + prompt +
               QStringLiteral(" -> cancelled (no display to ask on)"));
    return std::nullopt;
}

QString ConsolePrompts::chooseOpenFile(const QString& title, const QString&, const QStringList&)
{
    m_log.info(title + QStringLiteral(" -> cancelled (no display to ask on)"));
    return {};
}

QString ConsolePrompts::chooseSaveFile(const QString& title, const QString&, const QStringList&)
{
    m_log.info(title + QStringLiteral(" -> cancelled (no display to ask on)"));
    return {};
}
