#include "winshutdown.h"

#include "pluginhost/api/iframework.h"
#include "pluginhost/api/iplugindialogs.h"
#include "shutdowncredentials.h"
#include "shutdownrunner.h"

WinShutdown::WinShutdown() : m_options(ShutdownOptions::load()) {}

QString WinShutdown::fQuerryVersion(bool extended)
{
    const QString version = QStringLiteral("1.0.0");
    if (!extended)
        return version;
    return QStringLiteral("ZUVO Windows Shutdown plugin v. ") + version + QStringLiteral(" (Build: ") +
           QStringLiteral(ZUVO_BUILD_DATE) + QStringLiteral(" - ") + QStringLiteral(ZUVO_BUILD_TIME) +
           QLatin1Char(')');
}

// The return value is false on every path; the outcome of a command travels in `reply`, which
// stays untouched for other actions and when no argument is found.
bool WinShutdown::fExecuteAction(qint32 action, const QVariant& parameters, QVariant& reply)
{
    if (action == PluginAction::RegisterCommands) {
        m_commandId = m_framework->fRegisterCommand(m_plnId, CommandName);
        return false;
    }
    if (action != PluginAction::RunCommand)
        return false;
    const std::optional<QVariant> argument = commandArgument(m_commandId, parameters);
    if (!argument)
        return false;
    // Blocks while the shutdown program runs, bounded by ProgramTimeoutMs; a failure leaves an
    // empty text in `reply`.
    reply = shutdown(argument->toString());
    return false;
}

bool WinShutdown::fInitialize(IFramework* framework, qint32 pluginId)
{
    m_framework = framework;
    m_plnId = pluginId;
    return framework != nullptr;
}

bool WinShutdown::fDoPluginConfiguration()
{
    IPluginDialogs* dialogs = m_framework->fPluginDialogs(m_plnId);
    if (!dialogs) {
        log(m_framework->fCanShowWindows()
                ? QStringLiteral(
                      "Windows shutdown plug-in: its options need its dialogs (zuvo_winshutdown_dialogs), "
                      "which are not installed; they are left unchanged.")
                : QStringLiteral("Windows shutdown plug-in: its options need a window; none can be shown, so "
                                 "they are left unchanged."),
            0);
        return false;
    }
    dialogs->showOptions(*m_framework);
    m_options = ShutdownOptions::load();
    return false;
}

QString WinShutdown::shutdown(const QString& host)
{
    QStringList notes;
    // Stays empty on Windows, where the builder ignores it.
    ShutdownCredentials credentials;
#ifndef Q_OS_WIN
    credentials = findShutdownCredentials(m_options, m_framework->fSecretStore(), notes);
#endif
    const ShutdownInvocation invocation = buildShutdownInvocation(m_options, host, credentials);
    if (!invocation.refusal.isEmpty()) {
        // The refusal leads and the reasons from the credential search follow, as in "no user name
        // and no authentication file are set; no password for admin is in the secret store".
        notes.prepend(invocation.refusal);
        log(QStringLiteral("Windows shutdown plug-in: %1 is not shut down: %2")
                .arg(host, notes.join(QStringLiteral("; "))),
            1);
        return {};
    }
    // The password travels in the environment and not in the arguments, so it does not show here;
    // a secret added to the arguments would end up in the log.
    log(QStringLiteral("Windows shutdown plug-in: ") + invocation.program + QLatin1Char(' ') +
            invocation.arguments.join(QLatin1Char(' ')),
        -1);
    QString failure;
    if (!runShutdownProgram(invocation, ProgramTimeoutMs, failure)) {
        log(QStringLiteral("Windows shutdown plug-in: %1 is not shut down: %2").arg(host, failure), 1);
        return {};
    }
    return QStringLiteral("ok");
}

void WinShutdown::log(const QString& text, qint16 level)
{
    if (m_framework)
        m_framework->fWriteLog(m_plnId, text, level);
}
