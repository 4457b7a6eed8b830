#include "wake/wakeengine.h"

#include "core/errorreport.h"
#include "core/eventcommand.h"
#include "core/groupmembers.h"
#include "core/hostinventory.h"
#include "core/logwriter.h"
#include "core/services.h"
#include "core/statetexts.h"
#include "core/steadyclock.h"
#include "core/wakemethod.h"
#include "core/zuvoerror.h"
#include "lang/language.h"
#include "wake/packetsocket.h"
#include "wake/wakeview.h"

#include <QCoreApplication>
#include <QEventLoop>

namespace {

// The 17-character form has two characters per byte and one separator after each pair.
QString compactMac(const QString& mac)
{
    // "00:11:22:33:44:55" becomes "001122334455". The separators are skipped unread, and mid()
    // past the end yields nothing, so a text of another form comes out short: "001122334455" gives
    // only the 8 characters "00123345". Callers therefore check for 12.
    QString compact;
    for (int pair = 0; pair < 6; ++pair)
        compact += mac.mid(pair * 3, 2);
    return compact;
}

ZuvoError subscriptOutOfRange()
{
    return ZuvoError(9, QStringLiteral("Quorvel"), QStringLiteral("Subscript out of range"));
}

} // namespace

// The settings come from a function that is called at each wake, so a change applies to the next
// one. The services, inventory and socket are held by reference and must outlive the engine.
WakeEngine::WakeEngine(Services& services, HostInventory& inventory, PacketSocket& socket,
                       SettingsSource settings)
    : m_services(services), m_inventory(inventory), m_socket(socket), m_settings(std::move(settings)),
      m_secondPackets(services.log)
{}

void WakeEngine::showStatusText(const QString& text)
{
    if (m_view)
        m_view->showStatusText(text);
}

bool WakeEngine::wakeOnLan(const QString& macAddress, const QString& subnetMask, const QString& subnetAddress,
                           QString* failure, const QString& networkInterface, const QString& lastKnownAddress,
                           quint16 port, qint32 wakeMethod)
{
    m_services.log.debug(QStringLiteral("modMain::ZUVO() sMacAddress = ") + macAddress +
                         QStringLiteral("; sSubnetAddress = ") + subnetAddress);
    const auto fail = [failure](const QString& reason) {
        if (failure)
            *failure = reason;
        return false;
    };
    if (macAddress.isEmpty() || subnetAddress.isEmpty())
        return fail(QStringLiteral("no MAC address or no subnet address"));

    auto packet = std::make_unique<MagicPacket>();
    try {
        // The raw Ethernet frame alone needs no UDP socket.
        if (sendsUdp(wakeMethod)) {
            QString socketError;
            QUdpSocket* socket = m_socket.socketForSend(networkInterface, &socketError);
            if (!socket)
                return fail(socketError);
            packet->setWinsockControl(socket);
        }
        packet->setNICAddress(macAddress);
        packet->setIPSubnetMask(subnetMask);
        packet->setIPSubnetAddress(subnetAddress);
        const WakeSettings settings = m_settings();
        packet->setDestinationPort(port != 0 ? port : settings.destinationPort);
        packet->setExtraDestinations(settings.extraDestinations, lastKnownAddress);
        packet->setWakeMethod(wakeMethod, networkInterface, lastKnownAddress);
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        showErrorReport(m_services, QStringLiteral("ZUVO()@0"), error);
        return fail(describeError(error).description);
    }

    if (m_secureOnLookup) {
        const quint64 id = m_nextAwaiting++;
        const std::optional<QByteArray> password =
            m_secureOnLookup(macAddress, [this, alive = std::weak_ptr<char>(m_alive), id] {
                if (alive.lock())
                    sendAwaited(id);
            });
        if (!password) {
            m_services.log.debug(
                QStringLiteral("Wake of %1: the packets wait for the secret store").arg(macAddress));
            m_awaiting.emplace(id, std::move(packet));
            return true;
        }
        packet->setSecureOnPassword(*password);
    }
    return sendPackets(std::move(packet), failure);
}

bool WakeEngine::sendPackets(std::unique_ptr<MagicPacket> packet, QString* failure)
{
    packet->wakeUp();
    if (!packet->lastSendSucceeded()) {
        if (failure)
            *failure = packet->lastSendError();
        return false;
    }
    if (!packet->lastExtraErrors().isEmpty())
        m_services.log.warning(
            QStringLiteral("Wake of %1: the packet went out, but not to these destinations: %2")
                .arg(packet->nicAddress(), packet->lastExtraErrors().join(QStringLiteral("; "))));
    m_secondPackets.schedule(std::move(packet));
    return true;
}

void WakeEngine::sendAwaited(quint64 id)
{
    const auto waiting = m_awaiting.find(id);
    if (waiting == m_awaiting.end())
        return;
    std::unique_ptr<MagicPacket> packet = std::move(waiting->second);
    m_awaiting.erase(waiting);
    const QString mac = packet->nicAddress();
    // The store has answered now, so this look-up does not wait again.
    packet->setSecureOnPassword(m_secureOnLookup(mac, [] {}).value_or(QByteArray()));
    QString failure;
    if (!sendPackets(std::move(packet), &failure)) {
        // The wake was reported as sent; its failure can only be told here.
        ++m_failedWakes;
        m_services.log.warning(
            QStringLiteral("The wake packet for %1 could not be sent: %2").arg(mac, failure));
    }
}

void WakeEngine::waitForPendingPackets()
{
    while (!m_awaiting.empty())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    m_secondPackets.waitUntilSent();
}

bool WakeEngine::sendWake(const HostRecord& host, const QString& mac, QString* failure)
{
    if (m_remoteWake) {
        if (const std::optional<bool> handed =
                m_remoteWake(host, quint16(m_settings().destinationPort), failure))
            return *handed;
    }
    return wakeOnLan(mac, host.subnetMask, host.subnetAddress, failure, host.networkInterface, host.ipAddress,
                     0, host.wakeMethod);
}

void WakeEngine::runEventCommand(const QString& command, const HostRecord& host)
{
    // The command's arguments go by position. Before the wake the third is the host's old state;
    // afterwards the record already says StateStarting, so the second and third are the same text.
    fExecuteCommand(m_services, command,
                    QVariantList{host.hostName, stateText(m_services, StateStarting),
                                 stateText(m_services, host.state), host.ipAddress, host.macAddress});
}

bool WakeEngine::wakeHost(qint32 hostIndex, bool quiet)
{
    const Language& lang = m_services.lang;
    m_services.log.debug(QStringLiteral("frmWake::WakeHost() HostNr = ") + QString::number(hostIndex));
    int step = 1;
    try {
        m_inventory.selectedHost = -1;

        step = 2;
        if (hostIndex == -1) {
            const QList<qint32> selected = m_view ? m_view->selectedHostIndexes() : QList<qint32>();
            hostIndex = selected.isEmpty() ? 0 : selected.last();
        }
        if (hostIndex < 0 || hostIndex > m_inventory.hostTable.upperBound())
            throw subscriptOutOfRange();
        const HostRecord& host = m_inventory.hostTable.at(hostIndex);
        const WakeSettings settings = m_settings();
        if (!settings.beforeWakeCommand.isEmpty() && settings.runBeforeWakeCommand)
            runEventCommand(settings.beforeWakeCommand, host);

        step = 4;
        const QString mac = compactMac(host.macAddress);
        if (mac.size() != 12) {
            showStatusText(lang.text(TextId::InvalidMac, QStringLiteral("MAC is invalid!")));
            ++m_failedWakes;
            return false;
        }

        step = 5;
        QString failure;
        if (!sendWake(host, mac, &failure)) {
            // Nothing went out, so the host is not reported as woken.
            const QString text = lang.text(TextId::HostNotFoundOrNotWakeable,
                                           QStringLiteral("Host not found or not ZUVO capable"));
            showStatusText(text);
            m_services.log.info(host.hostName + QStringLiteral(": ") + text + QStringLiteral(" (") + failure +
                                QLatin1Char(')'));
            ++m_failedWakes;
            return false;
        }

        step = 6;
        ++m_wakesSent;
        showStatusText(lang.text(TextId::WakePacketSent, Language::Missing) +
                       lang.text(TextId::WaitingForHostToAppear, true, false, false,
                                 QStringLiteral("Waiting for host to appear...")));
        HostRecord woken = m_inventory.hostTable.at(hostIndex);
        const qint32 stateBefore = woken.state;
        woken.state = StateStarting;
        woken.waitSeconds = 0;
        woken.waitStartedMs = steadyClockMs();
        woken.wakeResent = false;
        m_inventory.hostTable.store(hostIndex, woken);
        if (!quiet)
            m_services.log.info(woken.hostName + QStringLiteral(": ") +
                                lang.text(TextId::WakePacketSentLog, QStringLiteral("ZUVO package send")));

        step = 7;
        if (!settings.afterWakeCommand.isEmpty() && settings.runAfterWakeCommand)
            runEventCommand(settings.afterWakeCommand, woken);
        if (m_wokenHook)
            m_wokenHook(woken, stateBefore);
        return true;
    } catch (...) {
        showErrorReport(m_services, QStringLiteral("WakeHost()@") + QString::number(step),
                        std::current_exception());
        ++m_failedWakes;
        return false;
    }
}

// Sends again for a host that is already being waited for: no state, wait time or count of sent
// wakes changes, and no command runs. An index outside the table returns false without a log line
// or a counted failure.
bool WakeEngine::resendWake(qint32 hostIndex)
{
    if (hostIndex < 0 || hostIndex > m_inventory.hostTable.upperBound())
        return false;
    const HostRecord& host = m_inventory.hostTable.at(hostIndex);
    // Stands when the length check fails and sendWake is not reached; a failure in wakeOnLan
    // replaces it.
    QString failure = QStringLiteral("invalid MAC address");
    const QString mac = compactMac(host.macAddress);
    if (mac.size() == 12 && sendWake(host, mac, &failure))
        return true;
    m_services.log.warning(host.hostName + QStringLiteral(": the wake packets could not be sent again (") +
                           failure + QLatin1Char(')'));
    ++m_failedWakes;
    return false;
}

qint32 WakeEngine::wakeGroupByName(const QString& name, bool caseInsensitive)
{
    m_services.log.debug(QStringLiteral("frmWake::WakeGroupByName() sGroup = ") + name);
    const qint32 group = findGroup(m_inventory.groupTable, name, caseInsensitive);
    // A negative index means that no group has this name, which counts as 0.
    return group < 0 ? 0 : wakeGroup(group);
}

qint32 WakeEngine::wakeGroup(qint32 group)
{
    m_services.log.debug(QStringLiteral("frmWake::WakeGroup() lGroup = ") + QString::number(group));
    // Quiet, so that a large group does not fill the log with a line for each host; failures are
    // still logged.
    return actOnGroup(m_inventory, group, [this](qint32 host) { return wakeHost(host, true); });
}

void WakeEngine::wakeSelectedHosts(const QList<qint32>& selectedHosts)
{
    m_services.log.debug(QStringLiteral("frmWake::fWakeSelectedHosts()"));
    // One failed host does not stop the rest, since wakeHost returns false instead of throwing.
    for (const qint32 index : selectedHosts) {
        // A host whose wake failed keeps its state: it was not woken.
        wakeHost(index, false);
        // Refreshed after a failure too, which then shows the unchanged state.
        if (m_view)
            m_view->showHostState(index);
    }
}

void WakeEngine::wakeSelectedGroups(const QStringList& selectedEntries)
{
    const Language& lang = m_services.lang;
    m_services.log.debug(QStringLiteral("frmWake::mnuPopGroupWake_Click()"));
    const auto wakeAll = [this] {
        // upperBound() is the last valid index, not the count, hence <=. These wakes are not
        // quiet, so each host woken gets its own log line.
        for (qsizetype i = 0; i <= m_inventory.hostTable.upperBound(); ++i)
            wakeHost(qint32(i), false);
    };
    const auto wakeAndLogGroup = [this, &lang](qint32 group) {
        // The hosts are woken quietly, and the one line below sums up the group with the count.
        const qint32 count = wakeGroup(group);
        m_services.log.info(
            lang.text(TextId::GroupWoken, false, true, false, QStringLiteral("Group waked: ")) +
            m_inventory.groupTable.at(group).groupName + QStringLiteral(" (") + QString::number(count) +
            lang.text(TextId::Hosts, true, false, false, QStringLiteral(" Hosts")) + QLatin1Char(')'));
    };
    forSelectedGroupEntries(m_inventory.groupTable, selectedEntries,
                            lang.text(TextId::AllGroups, QStringLiteral("All")), wakeAll, wakeAndLogGroup);
}
