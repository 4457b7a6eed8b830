#pragma once

#include "benchsandbox.h"
#include "lan/virtuallan.h"

#include <QCoreApplication>
#include <QList>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <functional>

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

// The main() of a benchmark of answering hosts among silent addresses: hostsUp hosts on the virtual
// LAN (192.0.2.11 on), handed to `answering`, and 10.8.0.0/15 on the bridge's link, so that every
// address there needs resolving and nobody answers. `afterBenchmarks` runs last (false: the program
// fails). Refused outside the sandbox.
inline int runAmongSilentAddresses(int argc, char* argv[], const char* name, int hostsUp,
                                   QList<const LanHost*>& answering,
                                   const std::function<bool()>& afterBenchmarks = {})
{
    if (!enterBenchSandbox(name))
        return RefusedExitCode;
    QCoreApplication app(argc, argv);
    VirtualLan lan;
    for (int i = 0; i < hostsUp; ++i) {
        const LanHost* host = lan.addHost(QStringLiteral("192.0.2.") + QString::number(11 + i));
        if (!host) {
            std::fprintf(stderr, "%s: %s\n", name, qPrintable(lan.error()));
            return 1;
        }
        answering.append(host);
    }
    QString error;
    if (!VirtualLan::run({QStringLiteral("ip"), QStringLiteral("route"), QStringLiteral("add"),
                          QStringLiteral("10.8.0.0/15"), QStringLiteral("dev"), QStringLiteral("br0")},
                         nullptr, &error)) {
        std::fprintf(stderr, "%s: %s\n", name, qPrintable(error));
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return !afterBenchmarks || afterBenchmarks() ? 0 : 1;
}
