#pragma once

#include <QByteArray>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <functional>

class QProcess;

// What one run of a helper program (ssh, ssh-keyscan, ssh-keygen) gave.
struct ProgramRun
{
    bool started = false;
    // Killed at the time limit.
    bool timedOut = false;
    bool crashed = false;
    int exitCode = -1;
    QByteArray standardOutput;
    QByteArray standardError;
    // Why it could not be started.
    QString startError;
};

// Runs `program` with `arguments` (no shell) to its end, at most `limitMs`, blocking the calling
// thread (for runs that must have the answer before they go on: the command line's, quick local
// helpers). Its standard input is `input`, else closed: nothing can ever wait for typing.
ProgramRun runProgram(const QString& program, const QStringList& arguments, int limitMs,
                      const QByteArray& input = {});

// The same without blocking: the event loop goes on, and `done` gets the run at its end (also
// when it could not be started, then from the event loop too). Deleting the object kills the
// program and drops `done`.
class ProgramRunner : public QObject
{
    Q_OBJECT
public:
    using Done = std::function<void(const ProgramRun& run)>;

    explicit ProgramRunner(QObject* parent = nullptr);
    ~ProgramRunner() override;

    void start(const QString& program, const QStringList& arguments, int limitMs, Done done,
               const QByteArray& input = {});

private:
    void finish();

    QProcess* m_process = nullptr;
    QTimer m_limit;
    ProgramRun m_run;
    Done m_done;
};
