#include "sshinvocation.h"

namespace {
bool isAsciiAlnum(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
           (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
}

bool onlyCharacters(const QString& text, QLatin1StringView extra)
{
    for (const QChar c : text) {
        if (!isAsciiAlnum(c) && !extra.contains(c))
            return false;
    }
    return true;
}

QString commandOf(const SshPowerOptions& options, PowerAction action)
{
    switch (action) {
    case PowerAction::PowerOff:
        return options.powerOffCommand;
    case PowerAction::Reboot:
        return options.rebootCommand;
    case PowerAction::Suspend:
        return options.suspendCommand;
    }
    return {};
}

QString option(const QString& name, const QString& value)
{
    return name + QLatin1Char('=') + value;
}
} // namespace

QString powerActionVerb(PowerAction action)
{
    switch (action) {
    case PowerAction::PowerOff:
        return QStringLiteral("shut down");
    case PowerAction::Reboot:
        return QStringLiteral("reboot");
    case PowerAction::Suspend:
        return QStringLiteral("suspend");
    }
    return {};
}

QString checkHostName(const QString& host)
{
    // Names, IPv4 and IPv6 addresses; nothing that a shell or ssh's option parser would read as more.
    if (host.isEmpty() || host.size() > 253 || host.startsWith(QLatin1Char('-')) ||
        !onlyCharacters(host, QLatin1StringView(".-_:")))
        return QStringLiteral("the host name '%1' cannot be an SSH host name").arg(host);
    return {};
}

QString checkUserName(const QString& user)
{
    if (user.isEmpty())
        return {};
    if (user.size() > 64 || user.startsWith(QLatin1Char('-')) ||
        !onlyCharacters(user, QLatin1StringView("._-")))
        return QStringLiteral("the user name '%1' cannot be an SSH user name").arg(user);
    return {};
}

QString checkPort(const QString& port)
{
    if (port.isEmpty())
        return {};
    bool isNumber = false;
    const int number = port.toInt(&isNumber);
    if (!isNumber || number < 1 || number > 65535 || !onlyCharacters(port, QLatin1StringView()))
        return QStringLiteral("the port '%1' is not a number from 1 to 65535").arg(port);
    return {};
}

QString checkSshPath(const QString& what, const QString& path)
{
    for (const QChar c : path) {
        if (c.unicode() < 0x20 || c == QLatin1Char('"') || c == QLatin1Char('\\'))
            return QStringLiteral("the %1 '%2' contains a quote, a backslash or a control character")
                .arg(what, path);
    }
    // ssh replaces ${NAME} by the environment's value and has no way to write it literally.
    if (path.contains(QStringLiteral("${")))
        return QStringLiteral("the %1 '%2' contains \"${\", which ssh would replace").arg(what, path);
    return {};
}

QString checkKeyFile(const QString& path)
{
    if (path.contains(QLatin1Char('%')))
        return QStringLiteral("the key file '%1' contains \"%\", which ssh would replace").arg(path);
    return checkSshPath(QStringLiteral("key file"), path);
}

QString escapeSshPath(const QString& path)
{
    QString escaped = path;
    return escaped.replace(QLatin1Char('%'), QStringLiteral("%%"));
}

QString hostKeyAlias(const QString& name, const QString& macAddress)
{
    QString digits;
    for (const QChar c : macAddress) {
        if (isAsciiAlnum(c))
            digits.append(c.toLower());
    }
    if (digits.size() == 12 && onlyCharacters(digits, QLatin1StringView()))
        return QStringLiteral("quorvel-") + digits;
    QString alias = name.toLower();
    // A known-hosts line is split at blanks; ssh matches its names in lower case.
    for (QChar& c : alias) {
        if (!isAsciiAlnum(c) && !QLatin1StringView(".-_:").contains(c))
            c = QLatin1Char('_');
    }
    return alias;
}

SshTarget SshTarget::of(const QString& name, const QVariantMap& details, const SshPowerOptions& options)
{
    SshTarget target;
    target.name = name;
    const QString probed = details.value(QStringLiteral("address")).toString().trimmed();
    target.address = !options.address.trimmed().isEmpty() ? options.address.trimmed()
                     : !probed.isEmpty()                  ? probed
                                                          : name;
    target.keyAlias = hostKeyAlias(name, details.value(QStringLiteral("mac")).toString());
    return target;
}

QString remoteCommand(const QString& command)
{
    // echo is the same in every login shell (sh, bash, zsh, fish, csh).
    return QStringLiteral("echo '") + QLatin1String(StartedMarker) + QStringLiteral("'; ") + command;
}

SshInvocation buildSshInvocation(const SshPowerOptions& options, const SshTarget& target, PowerAction action)
{
    return buildSshRun(options, target, commandOf(options, action));
}

QString powerCommand(const SshPowerOptions& options, PowerAction action)
{
    return commandOf(options, action);
}

SshInvocation buildSshRun(const SshPowerOptions& options, const SshTarget& target, const QString& command)
{
    SshInvocation invocation;
    const QString& host = target.address;
    for (const QString& refusal :
         {checkHostName(host), checkHostName(target.keyAlias), checkUserName(options.user),
          checkPort(options.port), checkKeyFile(options.keyFileExpanded()),
          checkSshPath(QStringLiteral("known-hosts file"), options.knownHostsFileOrDefault()),
          command.trimmed().isEmpty() ? QStringLiteral("no command is set for this action") : QString()}) {
        if (!refusal.isEmpty()) {
            invocation.refusal = refusal;
            return invocation;
        }
    }
    const int timeout = qBound(1, options.timeout, SshPowerOptions::MaxTimeout);
    // A host that stops answering while the command runs (a suspend, a power cut) is noticed after
    // about the time limit.
    const int aliveInterval = qMax(1, timeout / 3);
    invocation.arguments = {
        // Never a password or passphrase prompt, never a question about an unknown host key.
        QStringLiteral("-o"), option(QStringLiteral("BatchMode"), QStringLiteral("yes")),
        QStringLiteral("-o"), option(QStringLiteral("StrictHostKeyChecking"), QStringLiteral("yes")),
        QStringLiteral("-o"), option(QStringLiteral("UpdateHostKeys"), QStringLiteral("no")),
        // The host's keys go by its record, whatever address it has today.
        QStringLiteral("-o"), option(QStringLiteral("HostKeyAlias"), target.keyAlias), QStringLiteral("-o"),
        option(QStringLiteral("CheckHostIP"), QStringLiteral("no")),
        // Quoted: the -o value is split at blanks.
        QStringLiteral("-o"),
        option(QStringLiteral("UserKnownHostsFile"),
               QLatin1Char('"') + escapeSshPath(options.knownHostsFileOrDefault()) + QLatin1Char('"')),
        QStringLiteral("-o"), option(QStringLiteral("ConnectTimeout"), QString::number(timeout)),
        QStringLiteral("-o"), option(QStringLiteral("ServerAliveInterval"), QString::number(aliveInterval)),
        QStringLiteral("-o"), option(QStringLiteral("ServerAliveCountMax"), QStringLiteral("3")),
        // "Authenticated to ..." tells a host that went down after taking the command from one never reached.
        QStringLiteral("-o"), option(QStringLiteral("LogLevel"), QStringLiteral("VERBOSE")),
        QStringLiteral("-T")};
    if (!options.keyFile.isEmpty()) {
        invocation.arguments << QStringLiteral("-i") << options.keyFileExpanded() << QStringLiteral("-o")
                             << option(QStringLiteral("IdentitiesOnly"), QStringLiteral("yes"));
    }
    if (!options.port.isEmpty())
        invocation.arguments << QStringLiteral("-p") << QString::number(options.port.toInt());
    // After "--" nothing is an option, whatever it starts with.
    invocation.arguments << QStringLiteral("--")
                         << (options.user.isEmpty() ? host : options.user + QLatin1Char('@') + host)
                         << remoteCommand(command);
    // Connecting may take the time limit, the command another.
    invocation.limitMs = (2 * timeout + 5) * 1000;
    return invocation;
}
