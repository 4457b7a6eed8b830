#include "pluginhost/shutdowndispatch.h"

#include "core/errorreport.h"
#include "core/formattext.h"
#include "core/groupmembers.h"
#include "core/hostinventory.h"
#include "core/logwriter.h"
#include "core/services.h"
#include "core/steadyclock.h"
#include "core/userprompts.h"
#include "core/zuvoerror.h"
#include "lang/language.h"
#include "pluginhost/pluginhost.h"
#include "settings/appsettings.h"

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
        if (m_plugins.isPluginInstalled(progId))
            installed.append(progId);
    }
    return installed;
}

bool ShutdownDispatch::shutdownHost(qint32 hostIndex, bool quiet)
{
    m_services.log.debug(QStringLiteral("frmWake::ShutdownHost() lIndex = ") + QString::number(hostIndex));
    return actOnHost(hostIndex, shutdownCommandName(m_settings.shutdownPlugin), TextId::ShutdownFailed,
                     QStringLiteral("The host '%1' could not be shutdown."), quiet);
}

bool ShutdownDispatch::offersRebootAndSuspend() const
{
    const QString ssh = QStringLiteral("DornquillSshPower.cSshPower");
    return m_settings.shutdownPlugin.compare(ssh, Qt::CaseInsensitive) == 0 &&
           m_plugins.isPluginInstalled(ssh);
}

bool ShutdownDispatch::powerHost(qint32 hostIndex, PowerAction action, bool quiet)
{
    const bool reboot = action == PowerAction::Reboot;
    m_services.log.debug(QStringLiteral("ShutdownDispatch::powerHost() index = %1, %2")
                             .arg(hostIndex)
                             .arg(reboot ? QStringLiteral("reboot") : QStringLiteral("suspend")));
    if (!offersRebootAndSuspend())
        return false;
    const QString prefix = m_settings.shutdownPlugin.section(QLatin1Char('.'), 0, 0);
    return actOnHost(hostIndex, prefix + (reboot ? QStringLiteral(".Reboot") : QStringLiteral(".Suspend")),
                     std::nullopt,
                     reboot ? QStringLiteral("The host '%1' could not be rebooted.")
                            : QStringLiteral("The host '%1' could not be suspended."),
                     quiet);
}

void ShutdownDispatch::powerSelectedHosts(const QList<qint32>& selectedHosts, PowerAction action, bool quiet)
{
    for (const qint32 index : selectedHosts)
        powerHost(index, action, quiet);
}

bool ShutdownDispatch::actOnHost(qint32 hostIndex, const QString& command,
                                 std::optional<TextId> failureTextId, const QString& failureText, bool quiet)
{
    if (hostIndex < 0 || !m_plugins.isPluginFrameworkActive())
        return false;
    try {
        // The blank slot past the hosts is no host: its empty name would address this machine.
        if (hostIndex >= m_inventory.hostCount || hostIndex > m_inventory.hostTable.upperBound())
            throw ZuvoError(SubscriptOutOfRange, QStringLiteral("ShutdownHost"),
                            QStringLiteral("Subscript out of range"));
        if (m_settings.shutdownPlugin.isEmpty())
            throw ZuvoError(InvalidArgument, QStringLiteral("ShutdownHost"),
                            QStringLiteral("No shutdown plug-in is chosen (ShutdownPln is empty)"));
        const QString hostName = m_inventory.hostTable.at(hostIndex).hostName;
        if (hostName.trimmed().isEmpty())
            throw ZuvoError(InvalidArgument, QStringLiteral("ShutdownHost"),
                            QStringLiteral("The host has no name to shut down"));
        const QString answer = m_plugins.runTextCommand(command, hostName);
        if (answer == QLatin1String("ok")) {
            m_inventory.hostTable[hostIndex].state = StateShuttingDown;
            m_inventory.hostTable[hostIndex].waitStartedMs = steadyClockMs();
            if (m_hostChanged)
                m_hostChanged(hostIndex);
            return true;
        }
        if (!quiet) {
            const Language& lang = m_services.lang;
            m_services.prompts.showMessage(
                UserPrompts::Icon::Warning,
                lang.text(TextId::ErrorPrefix, QStringLiteral("Error")) + QLatin1Char(' ') + answer,
                fillPlaceholders(failureTextId ? lang.text(*failureTextId, failureText) : failureText,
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

void ShutdownDispatch::shutdownSelectedHosts(const QList<qint32>& selectedHosts, bool quiet)
{
    m_services.log.debug(QStringLiteral("frmWake::fShutdownSelectedHosts()"));
    // A host whose plug-in did not answer "ok" keeps its state: it is not shutting down.
    for (const qint32 index : selectedHosts)
        shutdownHost(index, quiet);
}

qint32 ShutdownDispatch::shutDownGroup(qint32 group)
{
    m_services.log.debug(QStringLiteral("frmShutdown::ShutdownGroup() lGroup = ") + QString::number(group));
    return actOnGroup(m_inventory, group, [this](qint32 host) { return shutdownHost(host, true); });
}

qint32 ShutdownDispatch::shutdownGroupByName(const QString& name, bool ignoreCase)
{
    m_services.log.debug(QStringLiteral("frmShutdown::ShutdownGroupByName() sGroup = ") + name);
    const qint32 group = findGroup(m_inventory.groupTable, name, ignoreCase);
    return group < 0 ? 0 : shutDownGroup(group);
}

void ShutdownDispatch::shutDownSelectedGroups(const QStringList& selectedEntries)
{
    const Language& lang = m_services.lang;
    m_services.log.debug(QStringLiteral("frmWake::mnuPopGroupShutdown_Click()"));
    const auto shutdownAll = [this] {
        for (qint32 i = 0; i < m_inventory.hostCount; ++i)
            shutdownHost(i, false);
    };
    const auto shutdownGroup = [this, &lang](qint32 group) {
        const qint32 count = shutDownGroup(group);
        m_services.log.info(QStringLiteral("Group shutdown: ") + m_inventory.groupTable.at(group).groupName +
                            QStringLiteral(" (") + QString::number(count) +
                            lang.text(TextId::Hosts, true, false, false, QStringLiteral(" Hosts")) +
                            QLatin1Char(')'));
    };
    forSelectedGroupEntries(m_inventory.groupTable, selectedEntries,
                            lang.text(TextId::AllGroups, QStringLiteral("All")), shutdownAll, shutdownGroup);
}
