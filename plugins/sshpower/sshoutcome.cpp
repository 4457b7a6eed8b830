#include "sshoutcome.h"

#include "sshinvocation.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRegularExpression>

namespace {
// ssh passes on the remote command's exit code and uses 255 for its own errors. A remote command
// can end with 255 too, so the code alone does not decide; droppedAfterLogin() also looks at the
// text.
constexpr int ConnectionError = 255;

// ssh's lines about its own progress, and the changed-key warning's frame and sermon, which say
// nothing a user can act on.
bool isNoiseLine(const QString& line)
{
    for (const char* start :
         {"Authenticated to ", "Transferred: ", "Bytes per second: ", "@", "IT IS POSSIBLE THAT",
          "Someone could be eavesdropping", "It is also possible that", "Please contact your",
          "Add correct host key in", "To get rid of this message", StartedMarker}) {
        if (line.startsWith(QLatin1String(start)))
            return true;
    }
    return false;
}

// The host's words reach the log and the window: no control characters, no reordering of the text.
QString printable(QString text)
{
    for (QChar& c : text) {
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            c = QLatin1Char('?');
    }
    return text;
}

// The last lines ssh (and the remote command) wrote, without the noise.
QString lastWords(const QByteArray& output, int lineCount)
{
    QStringList kept;
    const QStringList lines = QString::fromLocal8Bit(output).split(QLatin1Char('\n'));
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        if (!line.isEmpty() && !isNoiseLine(line))
            kept.append(line);
    }
    QString words;
    for (const QString& line : kept.mid(qMax(0, kept.size() - lineCount))) {
        // ssh ends some lines without a full stop; two of them must not read as one sentence.
        if (!words.isEmpty())
            words += QLatin1String(QStringLiteral(".!?:;").contains(words.back()) ? " " : "; ");
        words += line;
    }
    return printable(words);
}

bool commandStarted(const QByteArray& output)
{
    for (const QByteArray& line : output.split('\n')) {
        if (line.trimmed() == StartedMarker)
            return true;
    }
    return false;
}

bool droppedAfterStart(const QByteArray& errorOutput)
{
    const QString text = QString::fromLocal8Bit(errorOutput);
    static const QRegularExpression dropped(
        QStringLiteral("closed by remote host|Connection reset|Broken pipe|not responding"));
    return dropped.match(text).hasMatch();
}

// The changed-key warning, in words: the key the host sent now and the one the file holds.
QString changedKeyText(const QString& errorOutput)
{
    static const QRegularExpression sent(
        QStringLiteral("The fingerprint for the (\\S+) key sent by the remote host is\\s+(SHA256:[^\\s.]+)"));
    static const QRegularExpression offending(QStringLiteral("Offending (\\S+) key in (.+):(\\d+)\\s*$"),
                                              QRegularExpression::MultilineOption);
    const QRegularExpressionMatch now = sent.match(errorOutput);
    const QRegularExpressionMatch before = offending.match(errorOutput);
    QString text = QStringLiteral("The host key has CHANGED since it was trusted: someone may be "
                                  "listening in, or the host was set up again.");
    if (now.hasMatch())
        text += QStringLiteral(" It now offers %1 %2").arg(now.captured(1), now.captured(2));
    if (before.hasMatch()) {
        const QString old = knownHostsFingerprint(before.captured(2), before.captured(3).toInt());
        text += QStringLiteral("%1 the trusted key was %2 %3 (%4, line %5).")
                    .arg(now.hasMatch() ? QStringLiteral(";") : QStringLiteral(" The"), before.captured(1),
                         old.isEmpty() ? QStringLiteral("?") : old, before.captured(2), before.captured(3));
    } else if (now.hasMatch()) {
        text += QLatin1Char('.');
    }
    return printable(text) + QStringLiteral(" Check the new key on the host before you trust it again with "
                                            "\"Trust this host\" in the SSH power plug-in's options.");
}
} // namespace

SshOutcome judgeSshRun(const ProgramRun& run, int limitMs)
{
    SshOutcome outcome;
    if (!run.started) {
        outcome.failure =
            QStringLiteral("ssh could not be started: %1 (install OpenSSH's client)").arg(run.startError);
        return outcome;
    }
    if (run.timedOut) {
        outcome.failure = QStringLiteral("ssh did not finish within %1 seconds").arg(limitMs / 1000);
        return outcome;
    }
    const bool started = commandStarted(run.standardOutput);
    if (started && !run.crashed && run.exitCode == 0) {
        outcome.accepted = true;
        return outcome;
    }
    if (started && !run.crashed && run.exitCode == ConnectionError && droppedAfterStart(run.standardError)) {
        outcome.accepted = true;
        outcome.dropped = true;
        return outcome;
    }
    const QString errorText = QString::fromLocal8Bit(run.standardError);
    const QString words = lastWords(run.standardOutput + '\n' + run.standardError, 2);
    if (run.crashed) {
        outcome.failure = QStringLiteral("ssh ended abnormally: ") + words;
    } else if (errorText.contains(QLatin1String("REMOTE HOST IDENTIFICATION HAS CHANGED"))) {
        outcome.failure = changedKeyText(errorText);
    } else if (errorText.contains(QLatin1String("Host key verification failed."))) {
        outcome.failure =
            words + QStringLiteral(" The host key is not known: check it and trust "
                                   "it with \"Trust this host\" in the SSH power plug-in's options.");
    } else if (!started && run.exitCode == 0) {
        // A ForceCommand, a failing ChrootDirectory or a login script ended the session first.
        outcome.failure = QStringLiteral("the host ended the session before the command started%1")
                              .arg(words.isEmpty() ? QString() : QStringLiteral(": ") + words);
    } else {
        outcome.failure = QStringLiteral("ssh failed (exit code %1): %2").arg(run.exitCode).arg(words);
    }
    return outcome;
}

QString knownHostsFingerprint(const QString& file, int lineNumber)
{
    QFile known(file);
    if (lineNumber < 1 || !known.open(QIODevice::ReadOnly))
        return {};
    QByteArray line;
    for (int number = 1; number <= lineNumber && !known.atEnd(); ++number)
        line = known.readLine(64 * 1024);
    // "names type key [comment]", or with a marker ("@revoked names type key") first.
    QList<QByteArray> fields = line.simplified().split(' ');
    if (!fields.isEmpty() && fields.first().startsWith('@'))
        fields.removeFirst();
    if (fields.size() < 3)
        return {};
    const QByteArray key = QByteArray::fromBase64(fields.at(2));
    if (key.isEmpty())
        return {};
    QByteArray digest = QCryptographicHash::hash(key, QCryptographicHash::Sha256).toBase64();
    while (digest.endsWith('='))
        digest.chop(1);
    return QStringLiteral("SHA256:") + QString::fromLatin1(digest);
}
