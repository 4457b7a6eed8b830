#include "serve/hostsanswer.h"

#include "core/hostinventory.h"
#include "serve/hostdocuments.h"

namespace {
// Equal texts; the copy kept of an unchanged text shares its data, which settles it at once.
bool same(const QString& kept, const QString& now)
{
    return (kept.constData() == now.constData() && kept.size() == now.size()) || kept == now;
}

// The texts kept of one field of every record, against those of the table now.
template <typename Table, typename Field>
bool sameTexts(const QStringList& kept, const Table& table, qsizetype count, Field field)
{
    if (kept.size() != count)
        return false;
    for (qsizetype i = 0; i < count; ++i) {
        if (!same(kept.at(i), table.at(i).*field))
            return false;
    }
    return true;
}

template <typename Table, typename Field>
QStringList textsOf(const Table& table, qsizetype count, Field field)
{
    QStringList texts;
    texts.reserve(count);
    for (qsizetype i = 0; i < count; ++i)
        texts.append(table.at(i).*field);
    return texts;
}
} // namespace

const QByteArray& HostsAnswer::document(const HostInventory& inventory)
{
    if (!m_built || !unchanged(inventory)) {
        m_document = hostsDocument(inventory, m_lastSeen);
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
            !same(seen.comment, host.comment) || seen.macChecked != host.macChecked ||
            !same(seen.otherMac, host.foreignMac.isEmpty() ? host.routerMac : host.foreignMac) ||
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
                      host.foreignMac.isEmpty() ? host.routerMac : host.foreignMac,
                      host.macChecked,
                      inventory.wakeOnDemandWatched && host.wakeOnDemand,
                      host.lastDemandAt};
    }
    m_groupNames.clear();
    for (const GroupRecord& group : inventory.groupTable)
        m_groupNames.append(group.groupName);
}

const QByteArray& GroupsAnswer::document(const HostInventory& inventory)
{
    if (!m_built || !unchanged(inventory)) {
        m_document = groupsDocument(inventory);
        remember(inventory);
        m_built = true;
        ++m_builds;
    }
    return m_document;
}

bool GroupsAnswer::unchanged(const HostInventory& inventory) const
{
    const qsizetype groups = inventory.groupTable.size();
    return sameTexts(m_groupNames, inventory.groupTable, groups, &GroupRecord::groupName) &&
           sameTexts(m_groupComments, inventory.groupTable, groups, &GroupRecord::comment) &&
           sameTexts(m_hostNames, inventory.hostTable, inventory.hostCount, &HostRecord::hostName) &&
           sameTexts(m_hostGroups, inventory.hostTable, inventory.hostCount, &HostRecord::groups);
}

void GroupsAnswer::remember(const HostInventory& inventory)
{
    const qsizetype groups = inventory.groupTable.size();
    m_groupNames = textsOf(inventory.groupTable, groups, &GroupRecord::groupName);
    m_groupComments = textsOf(inventory.groupTable, groups, &GroupRecord::comment);
    m_hostNames = textsOf(inventory.hostTable, inventory.hostCount, &HostRecord::hostName);
    m_hostGroups = textsOf(inventory.hostTable, inventory.hostCount, &HostRecord::groups);
}
