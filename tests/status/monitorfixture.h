#pragma once

#include "core/hostinventory.h"
#include "settings/appsettings.h"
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

    // Fills the table with hosts (slot 0 first) as addHost leaves them.
    void setHosts(const QList<HostRecord>& hosts)
    {
        inventory.hostTable.resize(hosts.size());
        for (qsizetype i = 0; i < hosts.size(); ++i) {
            HostRecord host = hosts.at(i);
            host.needsRedraw = true;
            inventory.hostTable.store(i, host);
        }
        inventory.hostCount = static_cast<qint32>(hosts.size());
    }

    // One timer tick, and the end of the pass it started.
    void tick()
    {
        monitor.runStatusTick();
        monitor.waitForPingThreadToFinish();
    }

    const HostRecord& host(qsizetype index) const { return inventory.hostTable.at(index); }

    // Lets `ms` pass for the waits of woken and shutting-down hosts (they count by the clock): their
    // starts move back by that much.
    void ageWaits(qint64 ms)
    {
        for (qsizetype i = 0; i <= inventory.hostTable.upperBound(); ++i) {
            if (inventory.hostTable.at(i).waitStartedMs == 0)
                continue;
            HostRecord host = inventory.hostTable.at(i);
            host.waitStartedMs -= ms;
            inventory.hostTable.store(i, host);
        }
    }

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
    host.hostName = name;
    host.ipAddress = address;
    host.macAddress = mac;
    return host;
}
