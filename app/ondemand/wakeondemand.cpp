#include "ondemand/wakeondemand.h"

#include "core/hostinventory.h"
#include "core/logwriter.h"
#include "core/services.h"
#include "ondemand/gateways.h"

#include <QDateTime>

WakeOnDemand::WakeOnDemand(Services& services, HostInventory& inventory, Wake wake, QObject* parent)
    : QObject(parent), m_services(services), m_inventory(inventory), m_wake(std::move(wake))
{
    m_clock.start();
    connect(&m_watch, &ArpWatch::requestSeen, this, &WakeOnDemand::handleRequest);
}

bool WakeOnDemand::start(const QString& ignoreText)
{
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
    if (!m_watch.start(&error)) {
        m_services.log.warning(QStringLiteral("Wake on demand is off: ") + error);
        m_inventory.wakeOnDemandWatched = false;
        return false;
    }
    QStringList ignoredTexts;
    for (const quint32 address : std::as_const(ignored))
        ignoredTexts.append(ipv4Text(address));
    m_services.log.info(
        QStringLiteral("Wake on demand: watching ARP requests (never woken by: %1)")
            .arg(ignoredTexts.isEmpty() ? QStringLiteral("-") : ignoredTexts.join(QStringLiteral(", "))));
    m_inventory.wakeOnDemandWatched = true;
    return true;
}

void WakeOnDemand::stop()
{
    m_watch.stop();
    m_inventory.wakeOnDemandWatched = false;
}

void WakeOnDemand::handleRequest(const ArpRequest& request)
{
    const qint32 index = m_policy.hostToWake(m_inventory, request, m_clock.elapsed());
    if (index < 0)
        return;
    HostRecord host = m_inventory.hostTable.at(index);
    host.lastDemandBy = request.who();
    host.lastDemandAt = QDateTime::currentMSecsSinceEpoch();
    m_inventory.hostTable.store(index, host);
    const bool sent = m_wake(index);
    m_services.log.info(host.hostName + QStringLiteral(": woken on demand, asked for by ") + request.who() +
                        (sent ? QString() : QStringLiteral(" (the wake packet did not go out)")));
}
