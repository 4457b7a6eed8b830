#pragma once

#include "sshpoweroptions.h"

#include <QStringList>
#include <QVariantMap>

enum class PowerAction
{
    PowerOff,
    Reboot,
    Suspend,
};

// "shut down", "reboot", "suspend": the action in the words of the log and the Test steps.
QString powerActionVerb(PowerAction action);

// The host a power command is for.
struct SshTarget
{
    // Its name in the list, which names its own settings.
    QString name;
    // Where ssh connects: the host's own Address setting, else what the program probes.
    QString address;
    // The name its keys have in the known-hosts file (ssh's HostKeyAlias): tied to the host's
    // record, by its MAC address, so that a DHCP address given to another machine later does not
    // carry this host's trust; a host without one goes by its name.
    QString keyAlias;

    // The host of a command's argument (its name) and details (its record), with its options.
    static SshTarget of(const QString& name, const QVariantMap& details, const SshPowerOptions& options);
};

// "quorvel-001a2b3c4d5e" for a MAC address; without one the name in lower case, its characters other
// than letters, digits and ".-_:" as "_".
QString hostKeyAlias(const QString& name, const QString& macAddress);

// The line the remote shell prints before it runs the command: the proof that it started.
inline constexpr char StartedMarker[] = "quorvel-ssh-power: command started";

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

// The command of `action` for `target`, or one with a refusal.
SshInvocation buildSshInvocation(const SshPowerOptions& options, const SshTarget& target, PowerAction action);
// The same for any command the remote shell is to run (the connection test's).
SshInvocation buildSshRun(const SshPowerOptions& options, const SshTarget& target, const QString& command);
// The command the options set for `action`.
QString powerCommand(const SshPowerOptions& options, PowerAction action);
// What the remote shell is given: the marker first, then the command as it was set.
QString remoteCommand(const QString& command);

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
