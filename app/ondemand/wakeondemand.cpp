#include "ondemand/wakeondemand.h"

#include "core/hostinventory.h"
#include "core/logwriter.h"
#include "core/services.h"
#include "ondemand/gateways.h"

#include <QDateTime>

namespace {
const QByteArray Broadcast(6, char(0xFF));
const QByteArray NoMac(6, char(0));

QByteArray macBytes(const QString& text)
{
    QByteArray hex;
    for (const QChar c : text) {
        if (c.isLetterOrNumber())
            hex += char(c.toLatin1());
    }
    const QByteArray bytes = QByteArray::fromHex(hex);
    return bytes.size() == 6 ? bytes : QByteArray();
}
} // namespace

WakeOnDemand::WakeOnDemand(Services& services, HostInventory& inventory, Wake wake, QObject* parent)
    : QObject(parent), m_services(services), m_inventory(inventory), m_wake(std::move(wake))
{
    m_clock.start();
    m_upCheck.setInterval(UpCheckMs);
    connect(&m_arp, &ArpWatch::arpSeen, this, &WakeOnDemand::handleArp);
    connect(&m_syn, &SynWatch::synSeen, this, &WakeOnDemand::handleSyn);
    connect(&m_upCheck, &QTimer::timeout, this, &WakeOnDemand::checkProxied);
}

bool WakeOnDemand::start(const QString& ignoreText, bool proxy)
{
    stop();
    QStringList bad;
    QList<quint32> ignored = parseIgnoredAddresses(ignoreText, &bad);
    if (!bad.isEmpty())
        m_services.log.warning(
            QStringLiteral("WakeOnDemandIgnore: these are no IPv4 addresses and are left out: ") +
            bad.join(QStringLiteral(", ")));
    for (const quint32 gateway : routeGateways()) {
        if (!ignored.contains(gateway))
            ignored.append(gateway);
    }
    m_policy.setIgnored(ignored);
    QString error;
    if (!m_arp.start(&error) || (proxy && !m_syn.start(&error))) {
        m_arp.stop();
        m_services.log.warning(QStringLiteral("Wake on demand is off: ") + error);
        return false;
    }
    m_proxy = proxy;
    QStringList ignoredTexts;
    for (const quint32 address : std::as_const(ignored))
        ignoredTexts.append(ipv4Text(address));
    m_services.log.info(
        QStringLiteral("Wake on demand: watching ARP requests%1 (never woken by: %2)")
            .arg(proxy ? QStringLiteral(", answering them for sleeping hosts") : QString(),
                 ignoredTexts.isEmpty() ? QStringLiteral("-") : ignoredTexts.join(QStringLiteral(", "))));
    m_inventory.wakeOnDemandWatched = true;
    return true;
}

void WakeOnDemand::stop()
{
    for (const quint32 address : m_proxied.keys())
        giveBack(address, QStringLiteral("the watch stops"));
    m_upCheck.stop();
    m_arp.stop();
    m_syn.stop();
    m_inventory.wakeOnDemandWatched = false;
}

qint32 WakeOnDemand::hostAt(quint32 address) const
{
    for (qint32 i = 0; i < m_inventory.hostCount; ++i) {
        const HostRecord& host = m_inventory.hostTable.at(i);
        if (host.wakeOnDemand && readIpv4Address(host.ipAddress) == address)
            return i;
    }
    return -1;
}

void WakeOnDemand::handleArp(const ArpRequest& packet)
{
    // The host's own ARP: it is up (or was never asleep); answering for it now would be an address
    // conflict.
    const auto proxied = m_proxied.constFind(packet.senderAddress);
    if (proxied != m_proxied.cend() && packet.senderMac == proxied->hostMac) {
        giveBack(packet.senderAddress, QStringLiteral("it answers itself"));
        return;
    }
    if (packet.operation != 1)
        return;
    if (!m_proxy) {
        const qint32 index = m_policy.hostToWake(m_inventory, packet, m_clock.elapsed());
        if (index >= 0)
            wakeFor(index, packet);
        return;
    }
    const qint32 index = hostAt(packet.targetAddress);
    if (index < 0 || packet.senderAddress == 0 || packet.senderAddress == packet.targetAddress ||
        m_policy.ignored().contains(packet.senderAddress))
        return;
    const HostRecord& host = m_inventory.hostTable.at(index);
    const bool answering = m_proxied.contains(packet.targetAddress);
    // Never for a host that is up; a woken one is answered for until it answers itself.
    if (host.state == StateOffline || (answering && host.state == StateStarting))
        answerFor(host, packet.targetAddress, packet);
}

void WakeOnDemand::answerFor(const HostRecord& host, quint32 address, const ArpRequest& request)
{
    const QByteArray own = ArpWatch::interfaceMac(request.interfaceIndex);
    const QByteArray hostMac = macBytes(host.macAddress);
    if (own.size() != 6 || hostMac.isEmpty())
        return;
    if (!m_proxied.contains(address)) {
        m_proxied.insert(address, {request.interfaceIndex, hostMac, -1});
        m_services.log.info(host.hostName + QStringLiteral(": asleep; this computer answers ARP for it"));
    }
    m_arp.send(request.interfaceIndex,
               arpFrame(2, request.senderMac, own, own, address, request.senderMac, request.senderAddress));
}

void WakeOnDemand::handleSyn(const TcpSyn& syn)
{
    const auto proxied = m_proxied.find(syn.destinationAddress);
    if (proxied == m_proxied.end())
        return;
    const qint32 index = hostAt(syn.destinationAddress);
    if (index < 0)
        return;
    const HostRecord& host = m_inventory.hostTable.at(index);
    if (!host.checkPorts.isEmpty() && !host.checkPorts.contains(syn.destinationPort))
        return;
    const ArpRequest asker{syn.sourceMac, syn.sourceAddress, syn.destinationAddress};
    const qint32 woken = m_policy.hostToWake(m_inventory, asker, m_clock.elapsed());
    if (woken < 0)
        return;
    proxied->wokenAt = m_clock.elapsed();
    wakeFor(woken, asker);
    m_upCheck.start();
}

void WakeOnDemand::wakeFor(qint32 index, const ArpRequest& asker)
{
    HostRecord host = m_inventory.hostTable.at(index);
    host.lastDemandBy = asker.who();
    host.lastDemandAt = QDateTime::currentMSecsSinceEpoch();
    m_inventory.hostTable.store(index, host);
    const bool sent = m_wake(index);
    m_services.log.info(host.hostName + QStringLiteral(": woken on demand, asked for by ") + asker.who() +
                        (sent ? QString() : QStringLiteral(" (the wake packet did not go out)")));
}

void WakeOnDemand::checkProxied()
{
    const qint64 now = m_clock.elapsed();
    bool waiting = false;
    for (const quint32 address : m_proxied.keys()) {
        const Proxied proxied = m_proxied.value(address);
        if (proxied.wokenAt < 0)
            continue;
        const qint32 index = hostAt(address);
        if (index < 0 || m_inventory.hostTable.at(index).state == StateOnline) {
            giveBack(address, QStringLiteral("it is online"));
            continue;
        }
        if (now - proxied.wokenAt >= GiveBackMs) {
            giveBack(address, QStringLiteral("it did not come up in time"));
            continue;
        }
        // Ask the host itself: its answer (seen in handleArp) is the moment to step aside.
        const QByteArray own = ArpWatch::interfaceMac(proxied.interfaceIndex);
        const quint32 ownAddress = ArpWatch::interfaceAddress(proxied.interfaceIndex);
        if (own.size() == 6 && ownAddress != 0)
            m_arp.send(proxied.interfaceIndex, arpFrame(1, Broadcast, own, own, ownAddress, NoMac, address));
        waiting = true;
    }
    if (!waiting)
        m_upCheck.stop();
}

void WakeOnDemand::giveBack(quint32 address, const QString& why)
{
    const Proxied proxied = m_proxied.take(address);
    const QByteArray own = ArpWatch::interfaceMac(proxied.interfaceIndex);
    // Gratuitous ARP in the host's name, from this machine's port (a switch keeps the host's MAC
    // where it is): the clients' caches point at the host again.
    if (own.size() == 6)
        m_arp.send(proxied.interfaceIndex,
                   arpFrame(1, Broadcast, own, proxied.hostMac, address, NoMac, address));
    const qint32 index = hostAt(address);
    m_services.log.info((index >= 0 ? m_inventory.hostTable.at(index).hostName : ipv4Text(address)) +
                        QStringLiteral(": no longer answered for (") + why + QLatin1Char(')'));
}
