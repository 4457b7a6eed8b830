/*
 * Starts the program as a child process and turns its asynchronous signals into one blocking call.
 * A local event loop runs until the process finishes, fails to start or exceeds the limit;
 * afterwards the state of the process and `timedOut` tell which of these happened.
 */
#include "shutdownrunner.h"

#include <QEventLoop>
#include <QProcess>
#include <QTimer>

bool runShutdownProgram(const ShutdownInvocation& invocation, int timeoutMs, QString& failure)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Entries of the invocation replace inherited ones of the same name; the rest, such as PATH,
    // still reaches the child.
    environment.insert(invocation.environment);
    process.setProcessEnvironment(environment);
    // Nothing can be typed to it: a missing password must fail, not wait.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setProgram(invocation.program);
    process.setArguments(invocation.arguments);

    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    bool timedOut = false;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    // A process that fails to start emits no finished(), so the loop has to be ended here. After a
    // crash finished() still comes.
    QObject::connect(&process, &QProcess::errorOccurred, &loop, [&loop](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            loop.quit();
    });
    QObject::connect(&limit, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        loop.quit();
    });
    process.start();
    limit.start(timeoutMs);
    // The start can fail inside start() already, and a quit() before exec() has no effect: without
    // this test the loop would then run until the time limit. Key presses and clicks are held back
    // meanwhile, while timers and repaints go on.
    if (process.state() != QProcess::NotRunning || process.error() != QProcess::FailedToStart)
        loop.exec(QEventLoop::ExcludeUserInputEvents);

    if (process.error() == QProcess::FailedToStart) {
        failure = invocation.program + QStringLiteral(" could not be started: ") + process.errorString();
        return false;
    }
    if (timedOut) {
        process.kill();
        // Gives the killed child up to two seconds to end before `process` is destroyed.
        process.waitForFinished(2000);
        failure =
            invocation.program + QStringLiteral(" did not finish within %1 seconds").arg(timeoutMs / 1000);
        return false;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        // Trimming comes first because the last section of "a\nb\n" would otherwise be the empty
        // text after the final line break instead of "b".
        const QString output = QString::fromLocal8Bit(process.readAll()).trimmed();
        failure = invocation.program + QStringLiteral(" failed (exit code %1): ").arg(process.exitCode()) +
                  output.section(QLatin1Char('\n'), -1);
        return false;
    }
    return true;
}
