#pragma once

#include "sshpoweroptions.h"

#include <QStringList>

enum class PowerAction
{
    PowerOff,
    Reboot,
    Suspend,
};

// OpenSSH's client with its whole argument list: no shell runs on this side,
// and the host, the user and the files can never become options.
struct SshInvocation
{
    QString program = QStringLiteral("ssh");
    QStringList arguments;
    // How long the whole run may take before it counts as failed.
    int limitMs = 0;
    // Why nothing may be started; empty when the invocation is complete.
    QString refusal;
};

// The command of `action` for `host`, or one with a refusal.
SshInvocation buildSshInvocation(const SshPowerOptions& options, const QString& host, PowerAction action);

// Each check is empty when the value is usable, else the reason it is not.
QString checkHostName(const QString& host);
QString checkUserName(const QString& user);
QString checkPort(const QString& port);
// A path ssh expands (tokens, environment) and, in an -o value, splits at blanks.
QString checkSshPath(const QString& what, const QString& path);
// The key file: ssh looks for it as written but opens it with its tokens expanded, so a "%" cannot be
// written so that both find it.
QString checkKeyFile(const QString& path);

// A path as ssh must be told it so that it means exactly this file: "%" doubled.
QString escapeSshPath(const QString& path);
// The name a known-hosts file gives the host: "host", or "[host]:port" off port 22.
QString knownHostsName(const QString& host, const QString& port);
