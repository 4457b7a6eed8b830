#pragma once

#include "shutdownoptions.h"

#include <QProcessEnvironment>
#include <QStringList>

// The program that asks a remote Windows host to shut down, as an argument
// list: Samba's "net rpc shutdown" on Linux, shutdown.exe on Windows.
struct ShutdownInvocation
{
    QString program;
    QStringList arguments;
    // Added to the child's environment (the password, never on the command line).
    QProcessEnvironment environment;
    // Why nothing may be started; empty when the invocation is complete.
    QString refusal;
};

// How the remote host is authenticated (Linux): a user with its password, or an authentication file.
struct ShutdownCredentials
{
    QString username;
    QString password;
    QString authFile;
};

// The invocation for host `host`, or one with a refusal (unknown mode, log-off
// where it has no form, a host name that is empty or looks like an option).
ShutdownInvocation buildShutdownInvocation(const ShutdownOptions& options, const QString& host,
                                           const ShutdownCredentials& credentials);
