/*
 * Builds the argument list for Samba's `net` and checks values that go into it. Host and mode come
 * first, then the delay and last the credentials, and the first failure ends the build with a text
 * in `refusal`. Nothing is started here, and the arguments may already be partly filled on a
 * refusal, so a caller has to look at `refusal` before it uses them.
 */
#include "shutdowninvocation.h"

#include <QHostAddress>

ShutdownInvocation buildShutdownInvocation(const ShutdownOptions& options, const QString& host,
                                           const ShutdownCredentials& credentials)
{
    ShutdownInvocation invocation;
    invocation.program = QStringLiteral("net");
    // `net` would take a host such as "-r" for one of its options.
    if (host.isEmpty() || host.startsWith(QLatin1Char('-'))) {
        invocation.refusal = QStringLiteral("the host name '%1' cannot be a computer name").arg(host);
        return invocation;
    }
    if (options.mode == ShutdownOptions::Logoff) {
        invocation.refusal = QStringLiteral("log-off has no form in Samba's net rpc; nothing was asked");
        return invocation;
    }
    if (options.mode != ShutdownOptions::Shutdown && options.mode != ShutdownOptions::Reboot) {
        invocation.refusal = QStringLiteral("the shutdown mode %1 is not known").arg(options.mode);
        return invocation;
    }
    const bool isAddress = QHostAddress(host).protocol() == QAbstractSocket::IPv4Protocol;
    invocation.arguments = {QStringLiteral("rpc"), QStringLiteral("shutdown"),
                            isAddress ? QStringLiteral("-I") : QStringLiteral("-S"), host};
    if (options.mode == ShutdownOptions::Reboot)
        invocation.arguments.append(QStringLiteral("-r"));
    if (options.force)
        invocation.arguments.append(QStringLiteral("-f"));
    if (!options.delay.isEmpty()) {
        bool ok = false;
        // "60" gives -t 60, while "5601" exceeds MaxDelay and "1m" is no number, so both are
        // refused. The parsed number is passed on rather than the text: "060" becomes 60. An empty
        // delay leaves -t out altogether.
        const int seconds = options.delay.toInt(&ok);
        if (!ok || seconds < 0 || seconds > ShutdownOptions::MaxDelay) {
            invocation.refusal = QStringLiteral("the delay '%1' is not a number of seconds from 0 to %2")
                                     .arg(options.delay)
                                     .arg(ShutdownOptions::MaxDelay);
            return invocation;
        }
        invocation.arguments << QStringLiteral("-t") << QString::number(seconds);
    }
    if (!options.comment.isEmpty())
        invocation.arguments << QStringLiteral("-C") << options.comment;
    // The file wins if both are set, though findShutdownCredentials fills in only one of the two.
    if (!credentials.authFile.isEmpty()) {
        invocation.arguments << QStringLiteral("-A") << credentials.authFile;
    } else if (!credentials.username.isEmpty()) {
        invocation.arguments << QStringLiteral("-U") << credentials.username;
        // net reads the password from PASSWD; standard input stays closed.
        invocation.environment.insert(QStringLiteral("PASSWD"), credentials.password);
    } else {
        invocation.refusal = QStringLiteral("no user name and no authentication file are set");
    }
    return invocation;
}
