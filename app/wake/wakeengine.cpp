#include "wake/wakeengine.h"

#include "core/errorreport.h"
#include "core/eventcommand.h"
#include "core/hostinventory.h"
#include "core/logwriter.h"
#include "core/services.h"
#include "core/statetexts.h"
#include "core/zuvoerror.h"
#include "lang/language.h"
#include "wake/packetsocket.h"
#include "wake/wakeview.h"

namespace {

// The 17-character form has two characters per byte and one separator after each pair.
QString compactMac(const QString& mac)
{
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

bool WakeEngine::ZUVO(const QString& sMacAddress, const QString& sSubnetMask, const QString& sSubnetAddress,
                      QString* failure)
{
    m_services.log.debug(QStringLiteral("modMain::ZUVO() sMacAddress = ") + sMacAddress +
                         QStringLiteral("; sSubnetAddress = ") + sSubnetAddress);
    const auto fail = [failure](const QString& reason) {
        if (failure)
            *failure = reason;
        return false;
    };
    if (sMacAddress.isEmpty() || sSubnetAddress.isEmpty())
        return fail(QStringLiteral("no MAC address or no subnet address"));

    auto packet = std::make_unique<CMagicPacket>();
    try {
        QString socketError;
        QUdpSocket* socket = m_socket.socketForSend(&socketError);
        if (!socket)
            return fail(socketError);
        packet->setWinsockControl(socket);
        packet->setNICAddress(sMacAddress);
        packet->setIPSubnetMask(sSubnetMask);
        packet->setIPSubnetAddress(sSubnetAddress);
        packet->setDestinationPort(m_settings().destinationPort);
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        ShowErrorReport(m_services, QStringLiteral("ZUVO()@0"), error);
        return fail(describeError(error).description);
    }

    packet->WakeUp();
    if (!packet->lastSendSucceeded())
        return fail(packet->lastSendError());
    m_secondPackets.schedule(std::move(packet));
    return true;
}

void WakeEngine::runEventCommand(const QString& command, const HostRecord& host)
{
    fExecuteCommand(m_services, command,
                    QVariantList{host.HostName, fGetStatusAsString(m_services, StateStarting),
                                 fGetStatusAsString(m_services, host.State), host.IPAddress,
                                 host.MACAddress});
}

bool WakeEngine::WakeHost(qint32 lHostIndex, bool bQuiet)
{
    const Language& lang = m_services.lang;
    m_services.log.debug(QStringLiteral("frmWake::WakeHost() HostNr = ") + QString::number(lHostIndex));
    int step = 1;
    try {
        m_inventory.SelectedHost = -1;

        step = 2;
        if (lHostIndex == -1) {
            const QList<qint32> selected = m_view ? m_view->selectedHostIndexes() : QList<qint32>();
            lHostIndex = selected.isEmpty() ? 0 : selected.last();
        }
        if (lHostIndex < 0 || lHostIndex > m_inventory.HostTable.upperBound())
            throw subscriptOutOfRange();
        const HostRecord& host = m_inventory.HostTable.at(lHostIndex);
        const WakeSettings settings = m_settings();
        if (!settings.beforeWakeCommand.isEmpty() && settings.runBeforeWakeCommand)
            runEventCommand(settings.beforeWakeCommand, host);

        step = 4;
        const QString mac = compactMac(host.MACAddress);
        if (mac.size() != 12) {
            showStatusText(lang.fGetText(35, QStringLiteral("MAC is invalid!")));
            ++m_failedWakes;
            return false;
        }

        step = 5;
        QString failure;
        if (!ZUVO(mac, host.SubnetMask, host.SubnetAddress, &failure)) {
            // Nothing went out, so the host is not reported as woken.
            const QString text = lang.fGetText(36, QStringLiteral("Host not found or not ZUVO capable"));
            showStatusText(text);
            m_services.log.info(host.HostName + QStringLiteral(": ") + text + QStringLiteral(" (") + failure +
                                QLatin1Char(')'));
            ++m_failedWakes;
            return false;
        }

        step = 6;
        showStatusText(
            lang.fGetText(37, Language::Missing) +
            lang.fGetText(38, true, false, false, QStringLiteral("Waiting for host to appear...")));
        HostRecord woken = m_inventory.HostTable.at(lHostIndex);
        woken.State = StateStarting;
        woken.WaitSeconds = 0;
        m_inventory.HostTable.store(lHostIndex, woken);
        if (!bQuiet)
            m_services.log.info(woken.HostName + QStringLiteral(": ") +
                                lang.fGetText(39, QStringLiteral("ZUVO package send")));

        step = 7;
        if (!settings.afterWakeCommand.isEmpty() && settings.runAfterWakeCommand)
            runEventCommand(settings.afterWakeCommand, woken);
        return true;
    } catch (...) {
        ShowErrorReport(m_services, QStringLiteral("WakeHost()@") + QString::number(step),
                        std::current_exception());
        ++m_failedWakes;
        return false;
    }
}

qint32 WakeEngine::WakeGroup(qint32 lGroup)
{
    m_services.log.debug(QStringLiteral("frmWake::WakeGroup() lGroup = ") + QString::number(lGroup));
    if (lGroup < 0 || lGroup >= m_inventory.GroupTable.size())
        return 0;
    const QString name = m_inventory.GroupTable.at(lGroup).GroupName.toLower();
    // An empty name is found in every host's groups; it must not wake them all.
    if (name.isEmpty())
        return 0;
    qint32 count = 0;
    for (qsizetype i = 0; i <= m_inventory.HostTable.upperBound(); ++i) {
        if (m_inventory.HostTable.at(i).Groups.toLower().contains(name) && WakeHost(qint32(i), true))
            ++count;
    }
    return count;
}

qint32 WakeEngine::WakeGroupByName(const QString& sGroup, bool bCaseInsensitive)
{
    m_services.log.debug(QStringLiteral("frmWake::WakeGroupByName() sGroup = ") + sGroup);
    if (sGroup.isEmpty())
        return 0;
    const Qt::CaseSensitivity cs = bCaseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
    for (qsizetype g = 0; g < m_inventory.GroupTable.size(); ++g) {
        if (m_inventory.GroupTable.at(g).GroupName.compare(sGroup, cs) == 0)
            return WakeGroup(qint32(g));
    }
    return 0;
}

void WakeEngine::fWakeSelectedHosts(const QList<qint32>& selectedHosts)
{
    m_services.log.debug(QStringLiteral("frmWake::fWakeSelectedHosts()"));
    for (const qint32 index : selectedHosts) {
        // A host whose wake failed keeps its state: it was not woken.
        WakeHost(index, false);
        if (m_view)
            m_view->showHostState(index);
    }
}

void WakeEngine::mnuPopGroupWake_Click(const QStringList& selectedEntries)
{
    const Language& lang = m_services.lang;
    m_services.log.debug(QStringLiteral("frmWake::mnuPopGroupWake_Click()"));
    const QString all = lang.fGetText(202, QStringLiteral("All"));
    for (const QString& entry : selectedEntries) {
        if (entry == all) {
            for (qsizetype i = 0; i <= m_inventory.HostTable.upperBound(); ++i)
                WakeHost(qint32(i), false);
            continue;
        }
        for (qsizetype g = 0; g < m_inventory.GroupTable.size(); ++g) {
            const QString name = m_inventory.GroupTable.at(g).GroupName;
            if (name.isEmpty() || name != entry)
                continue;
            const qint32 count = WakeGroup(qint32(g));
            m_services.log.info(lang.fGetText(221, false, true, false, QStringLiteral("Group waked: ")) +
                                name + QStringLiteral(" (") + QString::number(count) +
                                lang.fGetText(171, true, false, false, QStringLiteral(" Hosts")) +
                                QLatin1Char(')'));
            break;
        }
    }
}
