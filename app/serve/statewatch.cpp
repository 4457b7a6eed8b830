#include "serve/statewatch.h"

#include "core/hostinventory.h"
#include "serve/hostdocuments.h"

StateWatch::StateWatch(const HostInventory& inventory, QObject* parent)
    : QObject(parent), m_inventory(inventory)
{
    for (qint32 i = 0; i < m_inventory.HostCount; ++i)
        m_seen.append({m_inventory.HostTable.at(i).HostName, m_inventory.HostTable.at(i).State});
}

void StateWatch::check()
{
    const qint32 count = m_inventory.HostCount;
    m_seen.resize(count, Seen{QString(), -1});
    for (qint32 i = 0; i < count; ++i) {
        const HostRecord& host = m_inventory.HostTable.at(i);
        Seen& seen = m_seen[i];
        // Another host in this slot (a new file) counts as a change, so a client learns its state.
        if (seen.name == host.HostName && seen.state == host.State)
            continue;
        seen = {host.HostName, host.State};
        emit stateChanged(host.HostName, webStateName(host.State));
    }
}
