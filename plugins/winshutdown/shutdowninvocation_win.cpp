/*
 * Builds the command line for shutdown.exe: first the action, then the force flag, the target
 * machine, and the delay and comment if they are set. A host or mode that cannot be used ends the
 * build early with `refusal` filled, which the caller has to test before it starts anything.
 */
#include "shutdowninvocation.h"

ShutdownInvocation buildShutdownInvocation(const ShutdownOptions& options, const QString& host,
                                           const ShutdownCredentials&)
{
    // shutdown.exe runs as the signed-in user; Windows brings the credentials.
    ShutdownInvocation invocation;
    invocation.program = QStringLiteral("shutdown.exe");
    // shutdown.exe takes options with either sign, so "/a" is refused as a host just like "-a".
    if (host.isEmpty() || host.startsWith(QLatin1Char('-')) || host.startsWith(QLatin1Char('/'))) {
        invocation.refusal = QStringLiteral("the host name '%1' cannot be a computer name").arg(host);
        return invocation;
    }
    switch (options.mode) {
    case ShutdownOptions::Shutdown:
        invocation.arguments.append(QStringLiteral("-s"));
        break;
    case ShutdownOptions::Reboot:
        invocation.arguments.append(QStringLiteral("-r"));
        break;
    case ShutdownOptions::Logoff:
        invocation.arguments.append(QStringLiteral("-l"));
        break;
    // ShutdownOptions::load accepts any number from the settings, so a stored 7 arrives here.
    default:
        invocation.refusal = QStringLiteral("the shutdown mode %1 is not known").arg(options.mode);
        return invocation;
    }
    if (options.force)
        invocation.arguments.append(QStringLiteral("-f"));
    // The + binds tighter than <<, so the backslashes and the host form one argument: host pc1
    // gives \\pc1.
    invocation.arguments << QStringLiteral("-m") << QStringLiteral("\\\\") + host;
    if (!options.delay.isEmpty())
        invocation.arguments << QStringLiteral("-t") << options.delay;
    if (!options.comment.isEmpty())
        invocation.arguments << QStringLiteral("-c") << options.comment;
    return invocation;
}
