/*
 * Reads the IPv4 neighbour table through the IP Helper API and turns its rows into entries. The
 * size is asked for first, then the table is fetched into a buffer of that size and each row is
 * converted.
 */
#include "scanner/neighbourtable.h"

// winsock2.h must come before anything that pulls in windows.h.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <iphlpapi.h>

#include <vector>

QList<NeighbourEntry> readNeighbourTable(bool* ok)
{
    QList<NeighbourEntry> entries;
    ULONG size = 0;
    std::vector<unsigned char> buffer;
    DWORD rc = GetIpNetTable(nullptr, &size, FALSE);
    // The first call passes no buffer and learns the size. The table can grow between two calls,
    // so this repeats until the buffer is large enough.
    while (rc == ERROR_INSUFFICIENT_BUFFER) {
        buffer.resize(size);
        rc = GetIpNetTable(reinterpret_cast<MIB_IPNETTABLE*>(buffer.data()), &size, FALSE);
    }
    // ERROR_NO_DATA means an empty table, which is a successful read with no entries.
    if (ok)
        *ok = rc == NO_ERROR || rc == ERROR_NO_DATA;
    if (rc != NO_ERROR)
        return entries;
    const auto* table = reinterpret_cast<const MIB_IPNETTABLE*>(buffer.data());
    for (DWORD i = 0; i < table->dwNumEntries; ++i) {
        const MIB_IPNETROW& row = table->table[i];
        // dwAddr is in network byte order, so its bytes in memory already stand in dotted order.
        const auto* a = reinterpret_cast<const unsigned char*>(&row.dwAddr);
        NeighbourEntry entry;
        entry.address = QStringLiteral("%1.%2.%3.%4").arg(a[0]).arg(a[1]).arg(a[2]).arg(a[3]);
        entry.macAddress = formatMacAddress(row.bPhysAddr, static_cast<qsizetype>(row.dwPhysAddrLen));
        // Dynamic entries are complete once resolved; the table says nothing of their age.
        if (row.dwType == MIB_IPNET_TYPE_DYNAMIC)
            entry.state = NeighbourEntry::State::Confirmed;
        else if (row.dwType == MIB_IPNET_TYPE_STATIC)
            entry.state = NeighbourEntry::State::Known;
        // Rows of other types are listed too, with the default state Incomplete, so they never
        // prove a host present.
        entries.append(entry);
    }
    return entries;
}
