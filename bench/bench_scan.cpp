// One sweep of 192.0.2.0/24 with 20 hosts up (4 of them dropping UDP), side by
// side with arp-scan (tuned: one try, 1 ms between packets) on the same LAN in
// the same run. Before every run the neighbour table is flushed, so both
// sides meet the hosts as a first scan does. Goal: our list complete (every
// host up, right MAC) in at most 0.6 s and no slower than arp-scan; arp-scan
// must find the same hosts. Runs in a virtual LAN of its own (root only).
#include "core/logwriter.h"
#include "core/services.h"
#include "lan/virtuallan.h"
#include "lanbench.h"
#include "lang/language.h"
#include "scanner/localinterface.h"
#include "scanner/networksweep.h"
#include "support/recordingprompts.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int HostsUp = 20;
constexpr int DroppingUdp = 4;
constexpr int Iterations = 7;

QMap<QString, QString> g_expected; // address -> MAC (upper case) of every host up
QList<double> g_scanSeconds;
QList<double> g_lastFoundSeconds;
QList<double> g_arpScanSeconds;
bool g_scanComplete = true;
bool g_arpScanSame = true;

void BM_Scan(benchmark::State& state)
{
    Language lang;
    LogWriter log(lang);
    RecordingPrompts prompts;
    Services services{log, lang, prompts};
    const LocalInterface card = findLocalInterface();
    for (auto _ : state) {
        state.PauseTiming();
        flushNeighbours();
        NetworkSweep sweep(services);
        sweep.setLocalInterface(card);
        QMap<QString, QString> found;
        QEventLoop loop;
        QElapsedTimer timer;
        double lastFound = 0;
        QObject::connect(&sweep, &NetworkSweep::hostFound, &loop, [&](const FoundHost& host) {
            found.insert(host.address, host.macAddress);
            lastFound = timer.nsecsElapsed() / 1e9;
        });
        QObject::connect(&sweep, &NetworkSweep::finished, &loop, &QEventLoop::quit);
        QObject::connect(&sweep, &NetworkSweep::stopped, &loop, &QEventLoop::quit);
        state.ResumeTiming();
        timer.start();
        sweep.start(QStringLiteral("192.0.2."), 7);
        loop.exec();
        const double seconds = timer.nsecsElapsed() / 1e9;
        state.PauseTiming();
        g_scanSeconds.append(seconds);
        g_lastFoundSeconds.append(lastFound);
        found.remove(card.address);
        g_scanComplete = g_scanComplete && found == g_expected;
        state.counters["found"] = static_cast<double>(found.size());
        state.ResumeTiming();
    }
}

void BM_ArpScan(benchmark::State& state)
{
    static const QRegularExpression line(QStringLiteral("^(192\\.0\\.2\\.\\d+)\\s+([0-9a-f:]{17})"),
                                         QRegularExpression::MultilineOption);
    for (auto _ : state) {
        state.PauseTiming();
        flushNeighbours();
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        QProcess arpScan;
        arpScan.start(QStringLiteral("arp-scan"),
                      {QStringLiteral("--interface=br0"), QStringLiteral("--retry=1"),
                       QStringLiteral("--interval=1"), QStringLiteral("--quiet"),
                       QStringLiteral("192.0.2.0/24")});
        if (!arpScan.waitForFinished(60000) || arpScan.exitCode() != 0) {
            state.SkipWithError("arp-scan did not run");
            return;
        }
        const double seconds = timer.nsecsElapsed() / 1e9;
        state.PauseTiming();
        g_arpScanSeconds.append(seconds);
        QMap<QString, QString> found;
        auto matches = line.globalMatch(QString::fromLocal8Bit(arpScan.readAllStandardOutput()));
        while (matches.hasNext()) {
            const QRegularExpressionMatch m = matches.next();
            found.insert(m.captured(1), m.captured(2).toUpper());
        }
        g_arpScanSame = g_arpScanSame && found == g_expected;
        state.counters["found"] = static_cast<double>(found.size());
        state.ResumeTiming();
    }
}

BENCHMARK(BM_Scan)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(Iterations);
BENCHMARK(BM_ArpScan)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(Iterations);

} // namespace

int main(int argc, char* argv[])
{
    if (!enterBenchSandbox("bench_scan"))
        return RefusedExitCode;
    QCoreApplication app(argc, argv);
    VirtualLan lan;
    for (int i = 0; i < HostsUp; ++i) {
        LanHost* host = lan.addHost(QStringLiteral("192.0.2.") + QString::number(11 + i * 7));
        if (!host) {
            std::fprintf(stderr, "bench_scan: %s\n", qPrintable(lan.error()));
            return 1;
        }
        g_expected.insert(host->address, host->macAddress.toUpper());
        // Swallows the probe and answers nothing, as a firewall that drops UDP.
        if (i < DroppingUdp && !lan.startInHost(*host, QStringLiteral("socat"),
                                                {QStringLiteral("-u"), QStringLiteral("UDP4-RECV:7"),
                                                 QStringLiteral("OPEN:/dev/null")})) {
            std::fprintf(stderr, "bench_scan: %s\n", qPrintable(lan.error()));
            return 1;
        }
    }
    QProcess::execute(QStringLiteral("sleep"), {QStringLiteral("0.3")}); // the listeners bind

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    if (!g_scanSeconds.isEmpty() && !g_arpScanSeconds.isEmpty()) {
        const double scan = median(g_scanSeconds);
        const double arpScan = median(g_arpScanSeconds);
        std::printf("median: sweep finished %.3f s (last host found %.3f s), arp-scan %.3f s\n", scan,
                    median(g_lastFoundSeconds), arpScan);
        std::printf("sweep list complete: %s; arp-scan found the same hosts: %s\n",
                    g_scanComplete ? "yes" : "NO", g_arpScanSame ? "yes" : "NO");
        std::printf("goal (complete, at most 0.600 s, no slower than arp-scan): %s\n",
                    g_scanComplete && scan <= 0.6 && scan <= arpScan ? "met" : "MISSED");
    }
    return 0;
}
