#include "serve/statewatch.h"

#include "core/hostinventory.h"
#include "serve/hostdocuments.h"

StateWatch::StateWatch(const HostInventory& inventory, QObject* parent)
    : QObject(parent), m_inventory(inventory)
{
    for (qint32 i = 0; i < m_inventory.hostCount; ++i)
        m_seen.append({m_inventory.hostTable.at(i).hostName, m_inventory.hostTable.at(i).state});
}

void StateWatch::check()
{
    const qint32 count = m_inventory.hostCount;
    m_seen.resize(count, Seen{QString(), -1});
    for (qint32 i = 0; i < count; ++i) {
        const HostRecord& host = m_inventory.hostTable.at(i);
        Seen& seen = m_seen[i];
        // Another host in this slot (a new file) counts as a change, so a client learns its state.
        if (seen.name == host.hostName && seen.state == host.state)
            continue;
        seen = {host.hostName, host.state};
        emit stateChanged(host.hostName, webStateName(host.state));
    }
}
