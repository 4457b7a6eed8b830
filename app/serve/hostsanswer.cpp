#include "serve/hostsanswer.h"

#include "core/hostinventory.h"
#include "serve/hostdocuments.h"

namespace {
// Equal texts; the copy kept of an unchanged text shares its data, which settles it at once.
bool same(const QString& kept, const QString& now)
{
    return (kept.constData() == now.constData() && kept.size() == now.size()) || kept == now;
}
} // namespace

const QByteArray& HostsAnswer::document(const HostInventory& inventory)
{
    if (!m_built || !unchanged(inventory)) {
        m_document = hostsDocument(inventory);
        remember(inventory);
        m_built = true;
        ++m_builds;
    }
    return m_document;
}

bool HostsAnswer::unchanged(const HostInventory& inventory) const
{
    if (m_hosts.size() != inventory.hostCount || m_groupNames.size() != inventory.groupTable.size())
        return false;
    for (qsizetype g = 0; g < m_groupNames.size(); ++g) {
        if (!same(m_groupNames.at(g), inventory.groupTable.at(g).groupName))
            return false;
    }
    for (qint32 i = 0; i < inventory.hostCount; ++i) {
        const HostRecord& host = inventory.hostTable.at(i);
        const Seen& seen = m_hosts.at(i);
        if (seen.state != host.state || !same(seen.name, host.hostName) || !same(seen.ip, host.ipAddress) ||
            !same(seen.mac, host.macAddress) || !same(seen.groups, host.groups) ||
            !same(seen.comment, host.comment) ||
            seen.onDemand != (inventory.wakeOnDemandWatched && host.wakeOnDemand) ||
            seen.lastDemandAt != host.lastDemandAt)
            return false;
    }
    return true;
}

void HostsAnswer::remember(const HostInventory& inventory)
{
    m_hosts.resize(inventory.hostCount);
    for (qint32 i = 0; i < inventory.hostCount; ++i) {
        const HostRecord& host = inventory.hostTable.at(i);
        m_hosts[i] = {host.hostName,
                      host.ipAddress,
                      host.macAddress,
                      host.groups,
                      host.comment,
                      host.state,
                      inventory.wakeOnDemandWatched && host.wakeOnDemand,
                      host.lastDemandAt};
    }
    m_groupNames.clear();
    for (const GroupRecord& group : inventory.groupTable)
        m_groupNames.append(group.groupName);
}
