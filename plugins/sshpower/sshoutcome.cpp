/*
 * Turns the raw result of an ssh run into "accepted" or a failure text. The plain cases are
 * settled first: not started, timed out, exit code 0. Then comes a connection lost after the
 * login, which counts as accepted because a host going down cuts its own connection. What remains
 * is a failure, worded with the last lines of the output.
 */
#include "sshoutcome.h"

#include <QRegularExpression>

namespace {
// ssh passes on the remote command's exit code and uses 255 for its own errors. A remote command
// can end with 255 too, so the code alone does not decide; droppedAfterLogin() also looks at the
// text.
constexpr int ConnectionError = 255;

// ssh's lines about its own progress, which say nothing about a failure.
bool isProgressLine(const QString& line)
{
    return line.startsWith(QLatin1String("Authenticated to ")) ||
           line.startsWith(QLatin1String("Transferred: ")) ||
           line.startsWith(QLatin1String("Bytes per second: "));
}

// The last lines ssh (and the remote command) wrote, without the progress lines.
QString lastWords(const QByteArray& output, int lineCount)
{
    QStringList kept;
    const QStringList lines = QString::fromLocal8Bit(output).split(QLatin1Char('\n'));
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        // The changed-key warning frames itself with rows of "@".
        if (!line.isEmpty() && !isProgressLine(line) && !line.startsWith(QLatin1Char('@')))
            kept.append(line);
    }
    // The start is clamped at 0 for short output: with 2 lines wanted, 5 kept lines start at index
    // 3, and a single kept line starts at 0.
    QString words = kept.mid(qMax(0, kept.size() - lineCount)).join(QLatin1Char(' '));
    // The host's words reach the log, which may be a terminal: no control characters.
    for (QChar& c : words) {
        if (c.category() == QChar::Other_Control)
            c = QLatin1Char('?');
    }
    return words;
}

// Needs a login message at the start of some line (hence the multiline option) and a sign of a
// lost connection. A refused session or request rules it out, since the login alone does not mean
// that the command was taken.
bool droppedAfterLogin(const QByteArray& errorOutput)
{
    const QString text = QString::fromLocal8Bit(errorOutput);
    static const QRegularExpression loggedIn(QStringLiteral("^Authenticated to "),
                                             QRegularExpression::MultilineOption);
    static const QRegularExpression dropped(
        QStringLiteral("closed by remote host|Connection reset|Broken pipe|not responding"));
    static const QRegularExpression refusedSession(QStringLiteral("open failed|request failed"));
    return loggedIn.match(text).hasMatch() && dropped.match(text).hasMatch() &&
           !refusedSession.match(text).hasMatch();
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
    if (!run.crashed && run.exitCode == 0) {
        outcome.accepted = true;
        return outcome;
    }
    if (!run.crashed && run.exitCode == ConnectionError && droppedAfterLogin(run.standardError)) {
        outcome.accepted = true;
        outcome.dropped = true;
        return outcome;
    }
    // Standard error goes last so that its lines win when only two are kept. The line break keeps
    // the end of one stream from running into the start of the other.
    const QString words = lastWords(run.standardOutput + '\n' + run.standardError, 2);
    if (run.crashed) {
        outcome.failure = QStringLiteral("ssh ended abnormally: ") + words;
    } else if (run.standardError.contains("Host key verification failed.")) {
        outcome.failure =
            words + QStringLiteral(" The host key is not known or has changed: check it and trust "
                                   "it with \"Trust this host\" in the SSH power plug-in's options.");
    } else {
        // The words are put in last, because a "%1" inside them would be replaced by a later
        // arg().
        outcome.failure = QStringLiteral("ssh failed (exit code %1): %2").arg(run.exitCode).arg(words);
    }
    return outcome;
}
