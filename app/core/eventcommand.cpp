#include "core/eventcommand.h"

#include "core/logwriter.h"
#include "core/services.h"

#include <QProcess>

namespace {

// Fills "%1" ... "%n" in one pass: a value goes in as it is and is never
// searched for placeholders again (a host whose address reads "%1" must not
// pull its name in, and values must not grow into each other). Of the digits
// after "%", the longest run naming a value counts, as fillPlaceholders matches "%10"
// before "%1".
QString fillPlaceholders(const QString& word, const QStringList& values)
{
    QString result;
    result.reserve(word.size());
    for (qsizetype i = 0; i < word.size(); ++i) {
        const QChar c = word.at(i);
        qsizetype digits = 0;
        while (c == u'%' && i + 1 + digits < word.size() && word.at(i + 1 + digits).isDigit() &&
               word.at(i + 1 + digits).unicode() < 128)
            ++digits;
        qsizetype used = 0;
        qsizetype number = 0;
        for (qsizetype n = 1; n <= digits && n <= 10; ++n) {
            const qsizetype candidate = word.mid(i + 1, n).toLongLong();
            if (candidate >= 1 && candidate <= values.size()) {
                used = n;
                number = candidate;
            }
        }
        if (used == 0) {
            result.append(c);
            continue;
        }
        result.append(values.at(number - 1));
        i += used;
    }
    return result;
}

} // namespace

QStringList fillCommandTemplate(const QString& commandTemplate, const QVariantList& values)
{
    QStringList texts;
    texts.reserve(values.size());
    for (const QVariant& value : values)
        texts.append(value.toString());
    QStringList words = QProcess::splitCommand(commandTemplate);
    for (QString& word : words)
        word = fillPlaceholders(word, texts);
    return words;
}

bool fExecuteCommand(Services& services, const QString& commandTemplate, const QVariantList& values)
{
    const QStringList words = fillCommandTemplate(commandTemplate, values);
    // The log shows the command as one line, arguments with blanks quoted.
    QStringList shown;
    for (const QString& word : words)
        shown.append(word.contains(QLatin1Char(' ')) ? QLatin1Char('"') + word + QLatin1Char('"') : word);
    const QString commandLine = shown.join(QLatin1Char(' '));
    services.log.debug(QStringLiteral("modMain::fExecuteCommand() sCommand = ") + commandLine);

    QString reason = QStringLiteral("empty command");
    if (!words.isEmpty()) {
        QProcess process;
        process.setProgram(words.first());
        process.setArguments(words.mid(1));
        if (process.startDetached())
            return true;
        reason = process.errorString();
    }
    services.log.info(QStringLiteral("The command ") + commandLine +
                      QStringLiteral(" could not be executed: ") + reason);
    return false;
}
