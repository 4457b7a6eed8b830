#pragma once

#include "core/hosttable.h"

#include <QString>

// The host and group tables and the values that sit beside them. One
// instance is owned by the application; tests build their own.
struct HostInventory
{
    ::HostTable HostTable;
    ::GroupTable GroupTable{GroupRecord{}};
    // Slots in use: 0 for the empty table (one blank slot). 32-bit so that
    // tables beyond 32767 hosts keep a true count.
    qint32 HostCount = 0;
    QString ActiveGroups;
    QString CurrentHostsFile;
    qint32 SelectedHost = -1;
};
