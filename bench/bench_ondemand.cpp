// The time from a client's first SYN to its connection established when the host it connects to
// sleeps and this program answers for it (proxy mode), less the host's simulated boot: what wake on
// demand adds to the boot itself. Each run: the host asleep (no ARP answers, nothing served), the
// client's neighbour table empty, a new watch; curl's connect time is from its first SYN (the proxy
// answers its ARP request at once) to the handshake's end.
#include "benchsandbox.h"
#include "core/hostinventory.h"
#include "lan/virtuallan.h"
#include "lanbench.h"
#include "ondemand/wakeondemand.h"
#include "support/testservices.h"
#include "wake/packetsocket.h"
#include "wake/wakeengine.h"

#include <QEventLoop>
#include <QProcess>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {
VirtualLan* g_lan = nullptr;
LanHost* g_nas = nullptr;
LanHost* g_client = nullptr;

// Runs the event loop until the process ends (or 30 s have passed).
bool finished(QProcess* process)
{
    if (process->state() == QProcess::NotRunning)
        return true;
    QEventLoop loop;
    QObject::connect(process, &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(30'000, &loop, &QEventLoop::quit);
    loop.exec();
    return process->state() == QProcess::NotRunning;
}

void FirstSynToConnected(benchmark::State& state)
{
    const int bootMs = int(state.range(0));
    QList<double> values;
    for (auto _ : state) {
        QProcess* sleeper = g_lan->startInHost(*g_nas, QStringLiteral(ZUVO_ONDEMAND_PEER),
                                               {QStringLiteral("sleep"), QString::number(bootMs)});
        if (!sleeper || !sleeper->waitForReadyRead(5000)) {
            state.SkipWithError("the sleeping host did not start");
            return;
        }
        g_lan->runInHost(*g_client, {QStringLiteral("ip"), QStringLiteral("neigh"), QStringLiteral("flush"),
                                     QStringLiteral("dev"), QStringLiteral("eth0")});

        TestServices t;
        HostInventory inventory;
        HostRecord nas;
        nas.hostName = QStringLiteral("nas");
        nas.ipAddress = g_nas->address;
        nas.macAddress = g_nas->macAddress;
        nas.subnetAddress = QStringLiteral("192.0.2.255");
        nas.subnetMask = QStringLiteral("255.255.255.0");
        nas.wakeOnDemand = true;
        nas.checkPorts = {8080};
        inventory.hostTable.store(0, nas);
        inventory.hostCount = 1;
        PacketSocket socket;
        WakeEngine engine(t.services, inventory, socket, [] { return WakeSettings{}; });
        WakeOnDemand onDemand(t.services, inventory,
                              [&engine](qint32 host) { return engine.wakeHost(host, true); });
        if (!onDemand.start(QString(), true)) {
            state.SkipWithError("the watch did not start");
            return;
        }

        QProcess* curl = g_lan->startInHost(
            *g_client, QStringLiteral("curl"),
            {QStringLiteral("-sS"), QStringLiteral("-o"), QStringLiteral("/dev/null"), QStringLiteral("-w"),
             QStringLiteral("%{time_connect}"), QStringLiteral("--max-time"), QStringLiteral("25"),
             QStringLiteral("http://%1:8080/").arg(g_nas->address)});
        if (!curl || !finished(curl) || curl->exitCode() != 0) {
            state.SkipWithError("the client did not connect");
            return;
        }
        const double seconds = curl->readAllStandardOutput().toDouble() - bootMs / 1000.0;
        state.SetIterationTime(seconds);
        values.append(seconds * 1000);
        onDemand.stop();
        sleeper->kill();
        finished(sleeper);
    }
    state.counters["median_ms"] = median(values);
    state.counters["max_ms"] = values.isEmpty() ? 0 : *std::max_element(values.cbegin(), values.cend());
}
} // namespace

BENCHMARK(FirstSynToConnected)
    ->Arg(0)
    ->Arg(1000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

int main(int argc, char** argv)
{
    // Its watcher answers ARP and its host is woken: only on the bench's own LAN.
    if (!enterBenchSandbox("bench_ondemand"))
        return RefusedExitCode;
    QCoreApplication app(argc, argv);
    VirtualLan lan;
    g_lan = &lan;
    g_nas = lan.addHost(QStringLiteral("192.0.2.11"));
    g_client = lan.addHost(QStringLiteral("192.0.2.20"));
    if (!g_nas || !g_client) {
        std::fprintf(stderr, "bench_ondemand: %s\n", qPrintable(lan.error()));
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
