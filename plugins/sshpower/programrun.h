#pragma once

#include <QByteArray>
#include <QStringList>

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

// Runs `program` with `arguments` (no shell) and waits for it, at most
// `limitMs`, while the event loop keeps running. Its standard input is
// `input`, else closed: nothing can ever wait for typing.
ProgramRun runProgram(const QString& program, const QStringList& arguments, int limitMs,
                      const QByteArray& input = {});
