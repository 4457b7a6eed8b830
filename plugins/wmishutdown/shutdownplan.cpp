#include "shutdownplan.h"

#include "pluginhost/api/secretstore.h"

#include <QHostAddress>

QString actionSwitch(qint32 mode, bool force)
{
    QString action;
    switch (mode) {
    case WmiOptions::Shutdown:
        // Shut down means power off: the computer is to be off, not only halted.
        action = QStringLiteral("-p");
        break;
    case WmiOptions::Reboot:
        action = QStringLiteral("-r");
        break;
    case WmiOptions::Logoff:
        action = QStringLiteral("-l");
        break;
    default:
        return {};
    }
    // The letter joins the switch: a forced reboot is "-rf", an unforced one "-r".
    return force ? action + QLatin1Char('f') : action;
}

QString wsmanComputer(const QString& host, int port)
{
    if (port == WmiOptions::DefaultPort)
        return host;
    // The colons of an IPv6 address would run into the one before the port, hence the brackets:
    // "fe80::1" with port 5985 gives "[fe80::1]:5985", while "pc1" gives "pc1:5985". A host name
    // does not parse as an address and so gets no brackets.
    const bool isV6 = QHostAddress(host).protocol() == QAbstractSocket::IPv6Protocol;
    return (isV6 ? QLatin1Char('[') + host + QLatin1Char(']') : host) + QLatin1Char(':') +
           QString::number(port);
}

namespace {
// The credentials of the security mode; no value (and `invocation.refusal` set) when there are none
// to be had.
std::optional<WmiCredentials> credentialsFor(const WmiOptions& options, const QString& host,
                                             SecretStore& secrets, const CredentialsPrompt& ask,
                                             PellnorInvocation& invocation)
{
    switch (options.securityMode) {
    case WmiOptions::NoCredentials:
        return WmiCredentials{};
    case WmiOptions::AskEveryTime: {
        if (!ask) {
            invocation.refusal =
                QStringLiteral("asking for the user name and password needs a window (and the "
                               "plug-in's dialogs), and none can be shown; nothing was sent");
            return std::nullopt;
        }
        std::optional<WmiCredentials> given = ask(host, QString());
        if (!given)
            invocation.refusal =
                QStringLiteral("the user name and password were not given; nothing was sent");
        return given;
    }
    case WmiOptions::StoredCredentials: {
        if (options.username.isEmpty())
            return WmiCredentials{};
        const SecretStore::Result stored = secrets.readSecret(WmiOptions::passwordKey(options.username));
        if (stored.status == SecretStore::Status::Unavailable) {
            invocation.refusal =
                QStringLiteral(
                    "the password of %1 cannot be read from the secret store (%2); nothing was sent")
                    .arg(options.username, stored.error);
            return std::nullopt;
        }
        if (stored.status == SecretStore::Status::NotFound)
            invocation.notes.append(
                QStringLiteral("no password of %1 is stored; an empty one is sent").arg(options.username));
        return WmiCredentials{options.username, stored.secret};
    }
    default:
        invocation.refusal = QStringLiteral("the security mode %1 is not known").arg(options.securityMode);
        return std::nullopt;
    }
}
} // namespace

PellnorInvocation planShutdown(const WmiOptions& options, const QString& host, SecretStore& secrets,
                               const CredentialsPrompt& ask)
{
    PellnorInvocation invocation;
    invocation.caFile = options.caFile;
    invocation.timeoutSeconds = options.timeoutSeconds;
    const QString action = actionSwitch(options.mode, options.force);
    if (action.isEmpty()) {
        invocation.refusal = QStringLiteral("the shutdown mode %1 is not known").arg(options.mode);
        return invocation;
    }
    if (host.trimmed().isEmpty()) {
        invocation.refusal = QStringLiteral("the host has no name");
        return invocation;
    }
    const std::optional<WmiCredentials> credentials = credentialsFor(options, host, secrets, ask, invocation);
    if (!credentials)
        return invocation;
    invocation.arguments = {action, wsmanComputer(host, options.port)};
    // Without a user, pellnor gets neither a user argument nor a line on its standard input.
    if (credentials->user.isEmpty())
        return invocation;
    // The password is sent as one line ended by the '\n' added below, so a break inside it would
    // split it in two.
    if (credentials->password.contains(QLatin1Char('\n')) ||
        credentials->password.contains(QLatin1Char('\r'))) {
        // Both were filled in above; a refused invocation is returned without arguments, as in the
        // earlier refusals.
        invocation.arguments.clear();
        invocation.refusal = QStringLiteral("the password contains a line break, which pellnor cannot be "
                                            "given; nothing was sent");
        return invocation;
    }
    invocation.arguments.append(credentials->user);
    invocation.standardInput = credentials->password.toLocal8Bit() + '\n';
    return invocation;
}
