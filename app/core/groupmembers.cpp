/*
 * Finds the hosts of a group and runs actions on them. actOnGroup takes a group index and relies
 * on groupMembers for the hosts, while forSelectedGroupEntries turns selected names into indexes
 * through findGroup. Membership is a substring test, but group names are compared whole.
 */
#include "core/groupmembers.h"

QList<qint32> groupMembers(const HostInventory& inventory, const QString& groupName)
{
    const QString key = groupName.toLower();
    QList<qint32> members;
    if (key.isEmpty())
        return members;
    const HostTable& hosts = inventory.hostTable;
    // Both limits are needed to stay within the hosts in use and within the table itself.
    for (qint32 i = 0; i < inventory.hostCount && i <= hosts.upperBound(); ++i) {
        // A group "lab" therefore also matches a host whose Groups text is "Labor".
        if (hosts.at(i).groups.toLower().contains(key))
            members.append(i);
    }
    return members;
}

qint32 actOnGroup(const HostInventory& inventory, qint32 group,
                  const std::function<bool(qint32 hostIndex)>& act)
{
    if (group < 0 || group >= inventory.groupTable.size())
        return 0;
    qint32 count = 0;
    // The member list is complete before the first call, so changes made by `act` do not alter
    // which indexes are visited.
    for (const qint32 host : groupMembers(inventory, inventory.groupTable.at(group).groupName)) {
        if (act(host))
            ++count;
    }
    return count;
}

qint32 findGroup(const GroupTable& groups, const QString& name, bool ignoreCase)
{
    if (name.isEmpty())
        return -1;
    const Qt::CaseSensitivity sensitivity = ignoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive;
    for (qsizetype g = 0; g < groups.size(); ++g) {
        if (groups.at(g).groupName.compare(name, sensitivity) == 0)
            return qint32(g);
    }
    return -1;
}

void forSelectedGroupEntries(const GroupTable& groups, const QStringList& entries, const QString& allEntry,
                             const std::function<void()>& onAll,
                             const std::function<void(qint32 group)>& onGroup)
{
    for (const QString& entry : entries) {
        // Tested before the group search, so a group bearing the same name as `allEntry` is not
        // reached from here.
        if (entry == allEntry) {
            onAll();
            continue;
        }
        const qint32 group = findGroup(groups, entry, false);
        if (group >= 0)
            onGroup(group);
    }
}
