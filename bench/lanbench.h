#pragma once

#include "lan/virtuallan.h"

#include <QList>

#include <algorithm>

// What the benchmarks on the virtual LAN share: the median of their runs, and a neighbour table
// emptied between runs so that every run starts with the kernel's ARP resolution.
inline double median(QList<double> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

inline void flushNeighbours()
{
    VirtualLan::run({QStringLiteral("ip"), QStringLiteral("neigh"), QStringLiteral("flush"),
                     QStringLiteral("dev"), QStringLiteral("br0")});
}
