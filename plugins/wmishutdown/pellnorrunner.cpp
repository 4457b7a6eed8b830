/*
 * Finds the pellnor executable and runs it as a child process, holding the caller while a local
 * event loop still serves the application. The outcome is sorted in a fixed order: not started,
 * timed out, crashed, 64, another non-zero code, 0.
 */
#include "pellnorrunner.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>

QString pellnorFileName()
{
#ifdef Q_OS_WIN
    return QStringLiteral("pellnor.exe");
#else
    return QStringLiteral("pellnor");
#endif
}

QString findPellnor(const QStringList& folders)
{
    for (const QString& folder : folders) {
        const QFileInfo file(folder + pellnorFileName());
        if (!folder.isEmpty() && file.isFile() && file.isExecutable())
            return file.absoluteFilePath();
    }
    return {};
}

namespace {
QProcessEnvironment environmentFor(const PellnorInvocation& invocation)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // pellnor prefers this variable to its standard input; one inherited from the program's
    // environment must not stand in for the password the plug-in hands over.
    environment.remove(QStringLiteral("PELLNOR_PASSWORD"));
    if (!invocation.caFile.isEmpty())
        environment.insert(QStringLiteral("PELLNOR_CA_FILE"), invocation.caFile);
    environment.insert(QStringLiteral("PELLNOR_TIMEOUT"), QString::number(invocation.timeoutSeconds));
    return environment;
}

// The last non-empty line of `bytes`: pellnor's result line on standard output, its detail on
// standard error.
// pellnor's code for a request sent whole whose connection closed before any answer.
constexpr int SentNoAnswer = 64;

QString lastLine(const QByteArray& bytes)
{
    // Skipping empty parts drops the piece after the final newline: "a\nb\n" gives "b". trimmed()
    // also takes off the carriage return of a Windows line end.
    const QStringList lines = QString::fromLocal8Bit(bytes).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return lines.isEmpty() ? QString() : lines.constLast().trimmed();
}
} // namespace

PellnorResult runPellnor(const QString& program, const PellnorInvocation& invocation, int graceMs)
{
    QProcess process;
    process.setProcessEnvironment(environmentFor(invocation));
    process.setProgram(program);
    process.setArguments(invocation.arguments);

    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    bool timedOut = false;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    // A process that fails to start does not emit finished, so this ends the loop instead. A crash
    // is followed by finished and needs nothing here.
    QObject::connect(&process, &QProcess::errorOccurred, &loop, [&loop](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            loop.quit();
    });
    QObject::connect(&limit, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        loop.quit();
    });
    process.start();
    // A start can fail at once, before the loop runs; the quit() above would then have no effect,
    // so the loop must not be entered.
    if (process.error() != QProcess::FailedToStart) {
        // A pipe, not a file or the command line: only pellnor reads it.
        process.write(invocation.standardInput);
        // Ends pellnor's input; the channel closes only after the buffered data has been written.
        process.closeWriteChannel();
        // The default 30 seconds with a grace of 10000 ms give a limit of 40000 ms.
        limit.start(invocation.timeoutSeconds * 1000 + graceMs);
        // For a process that has already ended, finished would not come again and the loop would
        // run until the limit. Leaving out user input keeps clicks and keys from starting
        // something else in the meantime.
        if (process.state() != QProcess::NotRunning)
            loop.exec(QEventLoop::ExcludeUserInputEvents);
    }

    PellnorResult result;
    if (process.error() == QProcess::FailedToStart) {
        result.failure = program + QStringLiteral(" could not be started: ") + process.errorString();
        return result;
    }
    if (timedOut) {
        process.kill();
        process.waitForFinished(2000);
        result.failure = QStringLiteral("pellnor did not finish within %1 seconds")
                             .arg((invocation.timeoutSeconds * 1000 + graceMs) / 1000);
        return result;
    }
    if (process.exitStatus() != QProcess::NormalExit) {
        result.failure = QStringLiteral("pellnor ended abnormally: ") + process.errorString();
        return result;
    }
    // Must come before the check for non-zero codes, which would report 64 as a failure.
    if (process.exitCode() == SentNoAnswer) {
        result.succeeded = true;
        result.unanswered = true;
        return result;
    }
    if (process.exitCode() != 0) {
        const QString line = lastLine(process.readAllStandardOutput());
        const QString detail = lastLine(process.readAllStandardError());
        result.failure = QStringLiteral("pellnor ended with %1: %2").arg(process.exitCode()).arg(line);
        if (!detail.isEmpty())
            result.failure += QStringLiteral(" (") + detail + QLatin1Char(')');
        return result;
    }
    result.succeeded = true;
    return result;
}
