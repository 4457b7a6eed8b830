#pragma once

#include "core/hostinventory.h"
#include "persist/appsettings.h"
#include "status/statusmonitor.h"
#include "support/testservices.h"

#include <algorithm>

// A status monitor over a table of its own, with default settings and
// every log line recorded.
struct MonitorFixture
{
    TestServices t;
    HostInventory inventory;
    AppSettings settings = AppSettings::defaults();
    StatusMonitor monitor{t.services, inventory, settings};

    // Fills the table with hosts (slot 0 first) as fAddHost leaves them.
    void setHosts(const QList<HostRecord>& hosts)
    {
        inventory.HostTable.resize(hosts.size());
        for (qsizetype i = 0; i < hosts.size(); ++i) {
            HostRecord host = hosts.at(i);
            host.NeedsRedraw = true;
            inventory.HostTable.store(i, host);
        }
        inventory.HostCount = static_cast<qint32>(hosts.size());
    }

    // One timer tick, and the end of the pass it started.
    void tick()
    {
        monitor.tmrPing_Timer();
        monitor.fWaitForPingThreadToFinish();
    }

    const HostRecord& host(qsizetype index) const { return inventory.HostTable.at(index); }

    // Lines are also written by the worker and look-up threads.
    qsizetype linesStartingWith(const QString& start) const
    {
        QMutexLocker lock(&t.linesMutex);
        return std::count_if(t.lines.cbegin(), t.lines.cend(),
                             [&](const QString& line) { return line.startsWith(start); });
    }
};

inline HostRecord lanHost(const QString& name, const QString& address, const QString& mac)
{
    HostRecord host;
    host.HostName = name;
    host.IPAddress = address;
    host.MACAddress = mac;
    return host;
}
