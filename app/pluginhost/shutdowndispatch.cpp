#include "pluginhost/shutdowndispatch.h"

#include "core/errorreport.h"
#include "core/formattext.h"
#include "core/groupmembers.h"
#include "core/hostinventory.h"
#include "core/logwriter.h"
#include "core/services.h"
#include "core/userprompts.h"
#include "core/zuvoerror.h"
#include "lang/language.h"
#include "persist/appsettings.h"
#include "pluginhost/pluginhost.h"

namespace {
// The error number of an index past the table's end.
constexpr qint32 SubscriptOutOfRange = 9;
constexpr qint32 InvalidArgument = 5;
} // namespace

ShutdownDispatch::ShutdownDispatch(Services& services, HostInventory& inventory, const AppSettings& settings,
                                   PluginHost& plugins)
    : m_services(services), m_inventory(inventory), m_settings(settings), m_plugins(plugins)
{}

QString ShutdownDispatch::shutdownCommandName(const QString& progId)
{
    return progId.section(QLatin1Char('.'), 0, 0) + QStringLiteral(".Shutdown");
}

QStringList ShutdownDispatch::installedShutdownPlugins() const
{
    QStringList installed;
    for (const QString& progId : {QStringLiteral("DornquillWMIShutdown.cWmiShutdown"),
                                  QStringLiteral("DornquillWinShutdown.cWinShutdown"),
                                  QStringLiteral("DornquillSshPower.cSshPower")}) {
        if (m_plugins.fIsPluginInstalled(progId))
            installed.append(progId);
    }
    return installed;
}

bool ShutdownDispatch::ShutdownHost(qint32 hostIndex, bool quiet)
{
    m_services.log.debug(QStringLiteral("frmWake::ShutdownHost() lIndex = ") + QString::number(hostIndex));
    return actOnHost(hostIndex, shutdownCommandName(m_settings.ShutdownPln), 274,
                     QStringLiteral("The host '%1' could not be shutdown."), quiet);
}

bool ShutdownDispatch::offersRebootAndSuspend() const
{
    const QString ssh = QStringLiteral("DornquillSshPower.cSshPower");
    return m_settings.ShutdownPln.compare(ssh, Qt::CaseInsensitive) == 0 && m_plugins.fIsPluginInstalled(ssh);
}

bool ShutdownDispatch::powerHost(qint32 hostIndex, PowerAction action, bool quiet)
{
    const bool reboot = action == PowerAction::Reboot;
    m_services.log.debug(QStringLiteral("ShutdownDispatch::powerHost() index = %1, %2")
                             .arg(hostIndex)
                             .arg(reboot ? QStringLiteral("reboot") : QStringLiteral("suspend")));
    if (!offersRebootAndSuspend())
        return false;
    const QString prefix = m_settings.ShutdownPln.section(QLatin1Char('.'), 0, 0);
    return actOnHost(hostIndex, prefix + (reboot ? QStringLiteral(".Reboot") : QStringLiteral(".Suspend")),
                     -1,
                     reboot ? QStringLiteral("The host '%1' could not be rebooted.")
                            : QStringLiteral("The host '%1' could not be suspended."),
                     quiet);
}

void ShutdownDispatch::powerSelectedHosts(const QList<qint32>& selectedHosts, PowerAction action, bool quiet)
{
    for (const qint32 index : selectedHosts)
        powerHost(index, action, quiet);
}

bool ShutdownDispatch::actOnHost(qint32 hostIndex, const QString& command, qint32 failureTextNumber,
                                 const QString& failureText, bool quiet)
{
    if (hostIndex < 0 || !m_plugins.fIsPlnFrameworkActive())
        return false;
    try {
        // The blank slot past the hosts is no host: its empty name would address this machine.
        if (hostIndex >= m_inventory.HostCount || hostIndex > m_inventory.HostTable.upperBound())
            throw ZuvoError(SubscriptOutOfRange, QStringLiteral("ShutdownHost"),
                            QStringLiteral("Subscript out of range"));
        if (m_settings.ShutdownPln.isEmpty())
            throw ZuvoError(InvalidArgument, QStringLiteral("ShutdownHost"),
                            QStringLiteral("No shutdown plug-in is chosen (ShutdownPln is empty)"));
        const QString hostName = m_inventory.HostTable.at(hostIndex).HostName;
        if (hostName.trimmed().isEmpty())
            throw ZuvoError(InvalidArgument, QStringLiteral("ShutdownHost"),
                            QStringLiteral("The host has no name to shut down"));
        const QString answer = m_plugins.runTextCommand(command, hostName);
        if (answer == QLatin1String("ok")) {
            m_inventory.HostTable[hostIndex].State = StateShuttingDown;
            if (m_hostChanged)
                m_hostChanged(hostIndex);
            return true;
        }
        if (!quiet) {
            const Language& lang = m_services.lang;
            m_services.prompts.showMessage(
                UserPrompts::Icon::Warning,
                lang.fGetText(109, QStringLiteral("Error")) + QLatin1Char(' ') + answer,
                FormatText(failureTextNumber < 0 ? failureText
                                                 : lang.fGetText(failureTextNumber, failureText),
                           QVariantList{hostName}));
        }
        return false;
    } catch (...) {
        const ErrorDetails error = describeError(std::current_exception());
        m_services.log.info(QStringLiteral("frmWake::ShutdownHost() Error: ") +
                            QString::number(error.number) + QStringLiteral(" - ") + error.description);
        return false;
    }
}

void ShutdownDispatch::fShutdownSelectedHosts(const QList<qint32>& selectedHosts, bool quiet)
{
    m_services.log.debug(QStringLiteral("frmWake::fShutdownSelectedHosts()"));
    // A host whose plug-in did not answer "ok" keeps its state: it is not shutting down.
    for (const qint32 index : selectedHosts)
        ShutdownHost(index, quiet);
}

qint32 ShutdownDispatch::ShutdownGroup(qint32 group)
{
    m_services.log.debug(QStringLiteral("frmShutdown::ShutdownGroup() lGroup = ") + QString::number(group));
    return actOnGroup(m_inventory, group, [this](qint32 host) { return ShutdownHost(host, true); });
}

qint32 ShutdownDispatch::ShutdownGroupByName(const QString& name, bool ignoreCase)
{
    m_services.log.debug(QStringLiteral("frmShutdown::ShutdownGroupByName() sGroup = ") + name);
    const qint32 group = findGroup(m_inventory.GroupTable, name, ignoreCase);
    return group < 0 ? 0 : ShutdownGroup(group);
}

void ShutdownDispatch::mnuPopGroupShutdown_Click(const QStringList& selectedEntries)
{
    const Language& lang = m_services.lang;
    m_services.log.debug(QStringLiteral("frmWake::mnuPopGroupShutdown_Click()"));
    const auto shutdownAll = [this] {
        for (qint32 i = 0; i < m_inventory.HostCount; ++i)
            ShutdownHost(i, false);
    };
    const auto shutdownGroup = [this, &lang](qint32 group) {
        const qint32 count = ShutdownGroup(group);
        m_services.log.info(QStringLiteral("Group shutdown: ") + m_inventory.GroupTable.at(group).GroupName +
                            QStringLiteral(" (") + QString::number(count) +
                            lang.fGetText(171, true, false, false, QStringLiteral(" Hosts")) +
                            QLatin1Char(')'));
    };
    forSelectedGroupEntries(m_inventory.GroupTable, selectedEntries,
                            lang.fGetText(202, QStringLiteral("All")), shutdownAll, shutdownGroup);
}
