#include "ui/menus/hostsundo.h"

#include "core/hostinventory.h"

#include <QHash>

#include <algorithm>
#include <utility>

bool sameStoredHost(const HostRecord& a, const HostRecord& b)
{
    return a.hostName == b.hostName && a.macAddress == b.macAddress && a.ipAddress == b.ipAddress &&
           a.subnetMask == b.subnetMask && a.subnetAddress == b.subnetAddress && a.comment == b.comment &&
           a.groups == b.groups && a.iconFile == b.iconFile && a.isDynamicHost == b.isDynamicHost &&
           a.wakeOnAlarm == b.wakeOnAlarm && a.notifyOnStateChanges == b.notifyOnStateChanges &&
           a.connectionType == b.connectionType && a.timer == b.timer && a.checkPorts == b.checkPorts &&
           a.networkInterface == b.networkInterface;
}

bool sameStoredGroups(const GroupTable& a, const GroupTable& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const GroupRecord& x, const GroupRecord& y) {
        return x.groupName == y.groupName && x.comment == y.comment && x.wakeOnAlarm == y.wakeOnAlarm &&
               x.timer == y.timer;
    });
}

namespace {
// What the program learnt of a host since, and where the user put its icon, stay as they are now.
void takeLiveFields(HostRecord& restored, const HostRecord& current)
{
    restored.state = current.state;
    restored.previousState = current.previousState;
    restored.statusText = current.statusText;
    restored.tooltipText = current.tooltipText;
    restored.pingTime = current.pingTime;
    restored.manufacturer = current.manufacturer;
    restored.wakeResent = current.wakeResent;
    restored.foreignMac = current.foreignMac;
    restored.gridPositionX = current.gridPositionX;
    restored.gridPositionY = current.gridPositionY;
}
} // namespace

HostsUndo::HostsUndo(HostInventory& inventory) : m_inventory(inventory) {}

void HostsUndo::begin()
{
    if (m_depth++ > 0)
        return;
    // Copies share their records until the table is written.
    m_hostsBefore = m_inventory.hostTable;
    m_groupsBefore = m_inventory.groupTable;
    m_countBefore = m_inventory.hostCount;
}

void HostsUndo::end()
{
    if (m_depth == 0 || --m_depth > 0)
        return;
    const HostTable before = *std::exchange(m_hostsBefore, std::nullopt);
    const HostTable& after = m_inventory.hostTable;
    const qsizetype shorter = std::min(before.size(), after.size());
    qsizetype first = 0;
    while (first < shorter && sameStoredHost(before.at(first), after.at(first)))
        ++first;
    qsizetype last = 0; // equal hosts at the end, not overlapping the start
    while (last < shorter - first &&
           sameStoredHost(before.at(before.size() - 1 - last), after.at(after.size() - 1 - last)))
        ++last;
    const bool hostsSame = before.size() == after.size() && first == before.size();
    if (hostsSame && sameStoredGroups(m_groupsBefore, m_inventory.groupTable))
        return;
    Change change;
    change.first = first;
    change.afterCount = after.size() - first - last;
    for (qsizetype i = first; i < before.size() - last; ++i)
        change.before.append(before.at(i));
    change.groups = std::exchange(m_groupsBefore, {});
    change.hostCount = m_countBefore;
    m_steps.append(std::move(change));
    if (m_changed)
        m_changed();
}

bool HostsUndo::undo()
{
    if (m_steps.isEmpty() || m_depth > 0)
        return false;
    Change change = m_steps.takeLast();
    const HostTable& current = m_inventory.hostTable;
    // Only the window's commands change stored host content, and each is a step; should the table
    // have shrunk anyway, the stretch ends at its end.
    const qsizetype first = std::min(change.first, current.size());
    const qsizetype replaced = std::min(change.afterCount, current.size() - first);
    QHash<QString, qsizetype> replacedByMac;
    for (qsizetype i = first; i < first + replaced; ++i)
        replacedByMac.insert(current.at(i).macAddress.toLower(), i);

    HostTable restored;
    restored.resize(current.size() - replaced + change.before.size());
    qsizetype to = 0;
    for (qsizetype i = 0; i < first; ++i)
        restored.store(to++, current.at(i));
    for (HostRecord& host : change.before) {
        const auto match = replacedByMac.constFind(host.macAddress.toLower());
        if (match != replacedByMac.cend())
            takeLiveFields(host, current.at(*match));
        host.needsRedraw = true;
        restored.store(to++, host);
    }
    for (qsizetype i = first + replaced; i < current.size(); ++i)
        restored.store(to++, current.at(i));
    m_inventory.hostTable = restored;
    m_inventory.groupTable = change.groups;
    m_inventory.hostCount = change.hostCount;
    if (m_changed)
        m_changed();
    return true;
}

void HostsUndo::clear()
{
    if (m_steps.isEmpty())
        return;
    m_steps.clear();
    if (m_changed)
        m_changed();
}
