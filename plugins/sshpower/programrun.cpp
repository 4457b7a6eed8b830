/*
 * Runs one child process until it ends or a time limit passes, then collects its exit state and
 * output. A local event loop does the waiting; the end of the process or a single-shot timer
 * leaves it, and the result is read from the process in one place for both cases.
 */
#include "programrun.h"

#include <QEventLoop>
#include <QProcess>
#include <QTimer>

ProgramRun runProgram(const QString& program, const QStringList& arguments, int limitMs,
                      const QByteArray& input)
{
    ProgramRun run;
    QProcess process;
    // The null device gives the child an end of file at once, instead of an open pipe it could
    // wait on.
    if (input.isEmpty())
        process.setStandardInputFile(QProcess::nullDevice());
    process.setProgram(program);
    process.setArguments(arguments);

    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, [&loop](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            loop.quit();
    });
    QObject::connect(&limit, &QTimer::timeout, &loop, [&] {
        run.timedOut = true;
        loop.quit();
    });
    process.start();
    if (!process.waitForStarted(10000)) {
        run.startError = process.errorString();
        return run;
    }
    run.started = true;
    if (!input.isEmpty()) {
        process.write(input);
        process.closeWriteChannel();
    }
    limit.start(limitMs);
    // A quit() that comes before exec() is lost, so a process that has already ended must skip the
    // loop, or the call would wait out the whole limit.
    if (process.state() != QProcess::NotRunning)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (run.timedOut) {
        process.kill();
        process.waitForFinished(5000);
    }
    run.crashed = process.exitStatus() != QProcess::NormalExit;
    run.exitCode = process.exitCode();
    run.standardOutput = process.readAllStandardOutput();
    run.standardError = process.readAllStandardError();
    return run;
}
