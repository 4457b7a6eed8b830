#include "ondemand/demandpolicy.h"

#include "core/hostinventory.h"

qint32 DemandPolicy::hostToWake(const HostInventory& inventory, const ArpRequest& request, qint64 nowMs)
{
    // An ARP probe (sender 0.0.0.0) checks for a conflict, a gratuitous request announces the sender.
    if (request.senderAddress == 0 || request.senderAddress == request.targetAddress ||
        m_ignored.contains(request.senderAddress))
        return -1;
    for (qint32 i = 0; i < inventory.hostCount; ++i) {
        const HostRecord& host = inventory.hostTable.at(i);
        if (!host.wakeOnDemand || host.state != StateOffline)
            continue;
        const std::optional<quint32> address = readIpv4Address(host.ipAddress);
        if (!address || *address != request.targetAddress)
            continue;
        const auto last = m_lastWake.constFind(*address);
        if (last != m_lastWake.cend() && nowMs - *last < PauseMs)
            return -1;
        m_lastWake.insert(*address, nowMs);
        return i;
    }
    return -1;
}

QList<quint32> parseIgnoredAddresses(const QString& text, QStringList* bad)
{
    QList<quint32> addresses;
    for (const QString& entry : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        if (entry.trimmed().isEmpty())
            continue;
        if (const std::optional<quint32> address = readIpv4Address(entry))
            addresses.append(*address);
        else if (bad)
            bad->append(entry.trimmed());
    }
    return addresses;
}
