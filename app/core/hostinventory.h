#pragma once

#include "core/hosttable.h"

#include <QString>

// The host and group tables and the values that sit beside them. One
// instance is owned by the application; tests build their own.
struct HostInventory
{
    ::HostTable hostTable;
    ::GroupTable groupTable{GroupRecord{}};
    // Slots in use: 0 for the empty table (one blank slot). 32-bit so that
    // tables beyond 32767 hosts keep a true count.
    qint32 hostCount = 0;
    QString activeGroups;
    QString currentHostsFile;
    qint32 selectedHost = -1;
    // A wake-on-demand watcher runs: its hosts show "Asleep (wakes on demand)" while Offline.
    bool wakeOnDemandWatched = false;
};
