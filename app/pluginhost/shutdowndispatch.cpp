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

#include <memory>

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
    // "DornquillSshPower.cSshPower" gives "DornquillSshPower.Shutdown". A ProgID without a dot is
    // used whole, and an empty one gives ".Shutdown", which actOnHost never runs because it tests
    // the setting first.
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

ShutdownDispatch::Request ShutdownDispatch::shutdownRequest() const
{
    return {shutdownCommandName(m_settings.shutdownPlugin), TextId::ShutdownFailed,
            QStringLiteral("The host '%1' could not be shutdown."), QStringLiteral("Shutting down")};
}

std::optional<ShutdownDispatch::Request> ShutdownDispatch::powerRequest(PowerAction action) const
{
    const bool reboot = action == PowerAction::Reboot;
    m_services.log.debug(QStringLiteral("ShutdownDispatch::powerRequest() %1")
                             .arg(reboot ? QStringLiteral("reboot") : QStringLiteral("suspend")));
    if (!offersRebootAndSuspend())
        return std::nullopt;
    const QString prefix = m_settings.shutdownPlugin.section(QLatin1Char('.'), 0, 0);
    return Request{prefix + (reboot ? QStringLiteral(".Reboot") : QStringLiteral(".Suspend")), std::nullopt,
                   reboot ? QStringLiteral("The host '%1' could not be rebooted.")
                          : QStringLiteral("The host '%1' could not be suspended."),
                   reboot ? QStringLiteral("Rebooting") : QStringLiteral("Suspending")};
}

bool ShutdownDispatch::shutdownHost(qint32 hostIndex, bool quiet)
{
    m_services.log.debug(QStringLiteral("frmWake::ShutdownHost() lIndex = ") + QString::number(hostIndex));
    bool succeeded = false;
    actOnHost(hostIndex, shutdownRequest(), quiet, true,
              [&succeeded](bool ok, const QString&) { succeeded = ok; });
    return succeeded;
}

void ShutdownDispatch::startShutdown(qint32 hostIndex, bool quiet, Finished done)
{
    m_services.log.debug(QStringLiteral("ShutdownDispatch::startShutdown() index = ") +
                         QString::number(hostIndex));
    actOnHost(hostIndex, shutdownRequest(), quiet, false, std::move(done));
}

bool ShutdownDispatch::offersRebootAndSuspend() const
{
    const QString ssh = QStringLiteral("DornquillSshPower.cSshPower");
    // Case is ignored because the setting may be spelled differently from the name here. Being
    // chosen is not enough: the plug-in must also be loaded.
    return m_settings.shutdownPlugin.compare(ssh, Qt::CaseInsensitive) == 0 &&
           m_plugins.isPluginInstalled(ssh);
}

bool ShutdownDispatch::powerHost(qint32 hostIndex, PowerAction action, bool quiet)
{
    const std::optional<Request> request = powerRequest(action);
    if (!request)
        return false;
    bool succeeded = false;
    actOnHost(hostIndex, *request, quiet, true, [&succeeded](bool ok, const QString&) { succeeded = ok; });
    return succeeded;
}

void ShutdownDispatch::startPower(qint32 hostIndex, PowerAction action, bool quiet, Finished done)
{
    const std::optional<Request> request = powerRequest(action);
    if (!request) {
        if (done)
            done(false, {});
        return;
    }
    actOnHost(hostIndex, *request, quiet, false, std::move(done));
}

void ShutdownDispatch::powerSelectedHosts(const QList<qint32>& selectedHosts, PowerAction action, bool quiet)
{
    for (const qint32 index : selectedHosts)
        startPower(index, action, quiet);
}

void ShutdownDispatch::actOnHost(qint32 hostIndex, const Request& request, bool quiet, bool toItsEnd,
                                 Finished done)
{
    const auto refuse = [&done] {
        if (done)
            done(false, {});
    };
    if (hostIndex < 0 || !m_plugins.isPluginFrameworkActive())
        return refuse();
    QString hostName;
    QString macAddress;
    QVariantMap details;
    try {
        // The blank slot past the hosts is no host: its empty name would address this machine.
        if (hostIndex >= m_inventory.hostCount || hostIndex > m_inventory.hostTable.upperBound())
            throw ZuvoError(SubscriptOutOfRange, QStringLiteral("ShutdownHost"),
                            QStringLiteral("Subscript out of range"));
        if (m_settings.shutdownPlugin.isEmpty())
            throw ZuvoError(InvalidArgument, QStringLiteral("ShutdownHost"),
                            QStringLiteral("No shutdown plug-in is chosen (ShutdownPln is empty)"));
        const HostRecord& host = m_inventory.hostTable.at(hostIndex);
        hostName = host.hostName;
        macAddress = host.macAddress;
        if (hostName.trimmed().isEmpty())
            throw ZuvoError(InvalidArgument, QStringLiteral("ShutdownHost"),
                            QStringLiteral("The host has no name to shut down"));
        // Where the status cycle finds the host: a plug-in that connects goes there, not to the name.
        details = {{QStringLiteral("name"), hostName},
                   {QStringLiteral("address"), host.isDynamicHost ? host.hostName : host.ipAddress},
                   {QStringLiteral("mac"), host.macAddress}};
    } catch (...) {
        const ErrorDetails error = describeError(std::current_exception());
        m_services.log.info(QStringLiteral("frmWake::ShutdownHost() Error: ") +
                            QString::number(error.number) + QStringLiteral(" - ") + error.description);
        return refuse();
    }
    if (m_progress)
        m_progress(hostName, request.doing + QStringLiteral("…"), false);
    m_plugins.startHostCommand(
        request.command, hostName, details, toItsEnd,
        [this, hostName, request](const QString& text) {
            if (m_progress)
                m_progress(hostName, request.doing + QStringLiteral(": ") + text, false);
        },
        [this, hostIndex, macAddress, hostName, request, quiet, toItsEnd, done](const QString& answer) {
            finishHost(hostIndex, macAddress, hostName, request, quiet, toItsEnd, answer, done);
        });
}

void ShutdownDispatch::finishHost(qint32 hostIndex, const QString& macAddress, const QString& hostName,
                                  const Request& request, bool quiet, bool waited, const QString& answer,
                                  const Finished& done)
{
    const bool succeeded = answer == QLatin1String("ok");
    // The table may have been reloaded while the plug-in worked: only the same host changes state.
    const bool sameHost = hostIndex <= m_inventory.hostTable.upperBound() &&
                          m_inventory.hostTable.at(hostIndex).macAddress == macAddress &&
                          m_inventory.hostTable.at(hostIndex).hostName == hostName;
    if (succeeded && sameHost) {
        m_inventory.hostTable[hostIndex].state = StateShuttingDown;
        m_inventory.hostTable[hostIndex].waitStartedMs = steadyClockMs();
        if (m_hostChanged)
            m_hostChanged(hostIndex);
    }
    const Language& lang = m_services.lang;
    const QString failed = fillPlaceholders(
        request.failureTextId ? lang.text(*request.failureTextId, request.failureText) : request.failureText,
        QVariantList{hostName});
    // The status bar is short: the reason is in the message and the log.
    if (m_progress)
        m_progress(hostName, succeeded ? request.doing : failed, true);
    if (!succeeded && !quiet) {
        // The title says what it is; the plug-in's words, which can be long, go into the text.
        const QString title = lang.text(TextId::ErrorPrefix, QStringLiteral("Error"));
        // The plug-in's words say why; a plug-in that gave none leaves the sentence alone.
        const QString text = answer.isEmpty() ? failed : failed + QStringLiteral("\n\n") + answer;
        if (!waited && m_failureShown)
            m_failureShown(title, text);
        else
            m_services.prompts.showMessage(UserPrompts::Icon::Warning, title, text);
    }
    if (done)
        done(succeeded, answer);
}

void ShutdownDispatch::shutdownSelectedHosts(const QList<qint32>& selectedHosts, bool quiet)
{
    m_services.log.debug(QStringLiteral("frmWake::fShutdownSelectedHosts()"));
    // A host whose plug-in did not answer "ok" keeps its state: it is not shutting down.
    for (const qint32 index : selectedHosts)
        startShutdown(index, quiet);
}

qint32 ShutdownDispatch::shutDownGroup(qint32 group)
{
    m_services.log.debug(QStringLiteral("frmShutdown::ShutdownGroup() lGroup = ") + QString::number(group));
    // Members are handled quietly, so a large group does not raise a box for each host that
    // refuses. The returned bool tells actOnGroup whether the host was shut down.
    return actOnGroup(m_inventory, group, [this](qint32 host) { return shutdownHost(host, true); });
}

qint32 ShutdownDispatch::shutdownGroupByName(const QString& name, bool ignoreCase)
{
    m_services.log.debug(QStringLiteral("frmShutdown::ShutdownGroupByName() sGroup = ") + name);
    const qint32 group = findGroup(m_inventory.groupTable, name, ignoreCase);
    // An unknown name gives 0, the same as a group in which no host could be shut down.
    return group < 0 ? 0 : shutDownGroup(group);
}

void ShutdownDispatch::shutDownSelectedGroups(const QStringList& selectedEntries)
{
    const Language& lang = m_services.lang;
    m_services.log.debug(QStringLiteral("frmWake::mnuPopGroupShutdown_Click()"));
    const auto shutdownAll = [this] {
        for (qint32 i = 0; i < m_inventory.hostCount; ++i)
            startShutdown(i, false);
    };
    const auto shutdownGroup = [this, &lang](qint32 group) {
        QList<qint32> members;
        actOnGroup(m_inventory, group, [&members](qint32 host) {
            members.append(host);
            return true;
        });
        // The count is logged when every member's plug-in has answered.
        struct Count
        {
            qint32 waiting = 0;
            qint32 shutDown = 0;
        };
        auto count = std::make_shared<Count>();
        count->waiting = qint32(members.size());
        const QString line = QStringLiteral("Group shutdown: ") + m_inventory.groupTable.at(group).groupName +
                             QStringLiteral(" (%1") +
                             lang.text(TextId::Hosts, true, false, false, QStringLiteral(" Hosts")) +
                             QLatin1Char(')');
        if (members.isEmpty())
            m_services.log.info(line.arg(0));
        for (const qint32 host : std::as_const(members)) {
            startShutdown(host, true, [this, count, line](bool succeeded, const QString&) {
                count->shutDown += succeeded ? 1 : 0;
                if (--count->waiting == 0)
                    m_services.log.info(line.arg(count->shutDown));
            });
        }
    };
    forSelectedGroupEntries(m_inventory.groupTable, selectedEntries,
                            lang.text(TextId::AllGroups, QStringLiteral("All")), shutdownAll, shutdownGroup);
}
