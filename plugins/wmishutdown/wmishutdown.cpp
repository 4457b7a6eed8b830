#include "wmishutdown.h"

#include "passwordmigration.h"
#include "pellnorrunner.h"
#include "pluginhost/api/iframework.h"
#include "pluginhost/api/iplugindialogs.h"

#include <QCoreApplication>
#include <QDir>

WmiShutdown::WmiShutdown() : m_options(WmiOptions::load()) {}

QString WmiShutdown::fQuerryVersion(bool extended)
{
    const QString version = QStringLiteral("1.0.0");
    if (!extended)
        return version;
    return QStringLiteral("ZUVO WMI Shutdown plugin v. ") + version + QStringLiteral(" (Build: ") +
           QStringLiteral(ZUVO_BUILD_DATE) + QStringLiteral(" - ") + QStringLiteral(ZUVO_BUILD_TIME) +
           QLatin1Char(')');
}

bool WmiShutdown::fExecuteAction(qint32 action, const QVariant& parameters, QVariant& reply)
{
    if (action == PluginAction::RegisterCommands) {
        m_commandId = m_framework->fRegisterCommand(m_plnId, CommandName);
        return false;
    }
    if (action != PluginAction::RunCommand)
        return false;
    // No value means there is nothing to run here, and the reply stays untouched.
    const std::optional<QVariant> argument = commandArgument(m_commandId, parameters);
    if (!argument)
        return false;
    reply = shutdown(argument->toString());
    return false;
}

bool WmiShutdown::fInitialize(IFramework* framework, qint32 pluginId)
{
    m_framework = framework;
    m_plnId = pluginId;
    // loadOptions needs the framework's secret store; without a framework the options read by the
    // constructor stay in place.
    if (!framework)
        return false;
    loadOptions();
    return true;
}

bool WmiShutdown::fDoPluginConfiguration()
{
    IPluginDialogs* dialogs = m_framework->fPluginDialogs(m_plnId);
    if (!dialogs) {
        log(m_framework->fCanShowWindows()
                ? QStringLiteral(
                      "WMI shutdown plug-in: its options need its dialogs (zuvo_wmishutdown_dialogs), "
                      "which are not installed; they are left unchanged.")
                : QStringLiteral(
                      "WMI shutdown plug-in: its options need a window; none can be shown, so they "
                      "are left unchanged."),
            0);
        return false;
    }
    dialogs->showOptions(*m_framework);
    loadOptions();
    return false;
}

void WmiShutdown::loadOptions()
{
    if (const std::optional<MigrationNote> note = migrateLegacyPassword(m_framework->fSecretStore()))
        log(note->text, note->level);
    m_options = WmiOptions::load();
}

QString WmiShutdown::shutdown(const QString& host)
{
    const QString notShutDown = QStringLiteral("WMI shutdown plug-in: %1 is not shut down: %2");
    CredentialsPrompt ask;
    if (IPluginDialogs* dialogs = m_framework->fPluginDialogs(m_plnId)) {
        ask = [dialogs](const QString& computer, const QString& user) -> std::optional<WmiCredentials> {
            const QVariantMap answer =
                dialogs->ask(QStringLiteral("credentials"),
                             {{QStringLiteral("host"), computer}, {QStringLiteral("user"), user}});
            if (answer.isEmpty())
                return std::nullopt;
            return WmiCredentials{answer.value(QStringLiteral("user")).toString(),
                                  answer.value(QStringLiteral("password")).toString()};
        };
    }
    const PellnorInvocation invocation = planShutdown(m_options, host, m_framework->fSecretStore(), ask);
    for (const QString& note : invocation.notes)
        log(QStringLiteral("WMI shutdown plug-in: ") + note, 1);
    if (!invocation.refusal.isEmpty()) {
        log(notShutDown.arg(host, invocation.refusal), 1);
        return {};
    }
    // Beside the plug-in first, then beside the program (where an installed pellnor is).
    const QStringList folders{m_framework->fPluginDirectory(m_plnId),
                              QCoreApplication::applicationDirPath() + QLatin1Char('/')};
    const QString pellnor = findPellnor(folders);
    if (pellnor.isEmpty()) {
        log(notShutDown.arg(host, QStringLiteral("%1 is not in %2")
                                      .arg(pellnorFileName(),
                                           QDir::toNativeSeparators(folders.join(QStringLiteral(" or "))))),
            1);
        return {};
    }
    log(QStringLiteral("WMI shutdown plug-in: ") + pellnor + QLatin1Char(' ') +
            invocation.arguments.join(QLatin1Char(' ')),
        -1);
    const PellnorResult result = runPellnor(pellnor, invocation, GraceMs);
    if (!result.succeeded) {
        log(notShutDown.arg(host, result.failure), 1);
        return {};
    }
    if (result.unanswered)
        log(QStringLiteral("WMI shutdown plug-in: the request reached %1, which closed the connection "
                           "without an answer (as a shutdown does)")
                .arg(host),
            0);
    return QStringLiteral("ok");
}

void WmiShutdown::log(const QString& text, qint16 level)
{
    // There is no framework before fInitialize; a message from that time is dropped.
    if (m_framework)
        m_framework->fWriteLog(m_plnId, text, level);
}
