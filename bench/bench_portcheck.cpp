// One probe pass over 192.0.2.1-254 with two TCP check ports per host (22 and
// 3389) and a 100 ms time-out, 20 hosts answering (half of them drop echo
// requests and are found by a port only), side by side with
// `nmap -sn -PS22,3389` on the same LAN in the same run. The neighbour table
// is flushed before every run. Goal: every answering host found, the pass at
// most 0.3 s and at most half of nmap's time. Then the pass without the ports and
// with them, in turn: the ports may add at most 30 ms. Runs in a virtual LAN of its
// own (root only).
#include "core/logwriter.h"
#include "core/services.h"
#include "lan/virtuallan.h"
#include "lanbench.h"
#include "lang/language.h"
#include "status/echoprober.h"
#include "support/recordingprompts.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int HostsUp = 20;
// The first 10 of the 20 hosts; main makes them drop echo requests and listen on port 22.
constexpr int DroppingEcho = 10;
constexpr int TimeoutMs = 100;
constexpr int Iterations = 7;

// Filled by main before the benchmarks run; both of them compare what they found with it.
QSet<QString> g_expected;
QList<double> g_passSeconds;
QList<double> g_nmapSeconds;
// Both flags start true and are only ever combined with "and", so one bad iteration leaves its
// flag false to the end.
bool g_passComplete = true;
bool g_nmapSame = true;

void BM_ProbePassWithPorts(benchmark::State& state)
{
    Language lang;
    LogWriter log(lang);
    RecordingPrompts prompts;
    Services services{log, lang, prompts};
    EchoProber prober(services);
    QStringList addresses;
    for (int i = 1; i <= 254; ++i)
        addresses.append(QStringLiteral("192.0.2.") + QString::number(i));
    // One port list per address, at the same index as the address: 254 lists of {22, 3389}.
    const QList<QList<quint16>> ports(addresses.size(), QList<quint16>{22, 3389});
    for (auto _ : state) {
        state.PauseTiming();
        // Flushing happens while the clock is stopped, so it costs neither side time, yet every
        // iteration has to resolve the neighbours again.
        flushNeighbours();
        state.ResumeTiming();
        // A timer of its own keeps each iteration's time, because main reports the median of the
        // single runs.
        QElapsedTimer timer;
        timer.start();
        const QList<PingResult> results = prober.probeAll(addresses, TimeoutMs, ports);
        const double seconds = timer.nsecsElapsed() / 1e9;
        state.PauseTiming();
        g_passSeconds.append(seconds);
        QSet<QString> found;
        for (qsizetype i = 0; i < results.size(); ++i) {
            // Results are matched to addresses by index, so addresses must keep the order in which
            // it was passed to probeAll.
            if (results.at(i).answered())
                found.insert(addresses.at(i));
        }
        // The bridge is not one of the hosts added in main, so its own address must not count as
        // an extra host in the comparison below.
        found.remove(VirtualLan::BridgeAddress);
        // The sets must be equal: a host missed and a host found too many both make the pass
        // incomplete.
        g_passComplete = g_passComplete && found == g_expected;
        state.counters["found"] = static_cast<double>(found.size());
        state.ResumeTiming();
    }
}

// The same pass without ports and with them, in turn: what the TCP checks add to a pass.
QList<double> g_echoOnlySeconds;
QList<double> g_withPortsSeconds;

void BM_EchoOnlyAndWithPortsInTurn(benchmark::State& state)
{
    Language lang;
    LogWriter log(lang);
    RecordingPrompts prompts;
    Services services{log, lang, prompts};
    EchoProber prober(services);
    QStringList addresses;
    for (int i = 1; i <= 254; ++i)
        addresses.append(QStringLiteral("192.0.2.") + QString::number(i));
    const QList<QList<quint16>> ports(addresses.size(), QList<quint16>{22, 3389});
    for (auto _ : state) {
        for (const bool withPorts : {false, true}) {
            flushNeighbours();
            QElapsedTimer timer;
            timer.start();
            prober.probeAll(addresses, TimeoutMs, withPorts ? ports : QList<QList<quint16>>{});
            (withPorts ? g_withPortsSeconds : g_echoOnlySeconds).append(timer.nsecsElapsed() / 1e9);
        }
    }
}

void BM_Nmap(benchmark::State& state)
{
    static const QRegularExpression line(QStringLiteral("Nmap scan report for (192\\.0\\.2\\.\\d+)"));
    for (auto _ : state) {
        state.PauseTiming();
        flushNeighbours();
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        QProcess nmap;
        // With -n nmap looks up no names. That saves time and keeps the address directly after
        // "for", where the pattern expects it.
        nmap.start(QStringLiteral("nmap"), {QStringLiteral("-sn"), QStringLiteral("-PS22,3389"),
                                            QStringLiteral("-n"), QStringLiteral("192.0.2.0/24")});
        // A failed start, a run over 120 s and a non-zero exit code all end the benchmark before a
        // time is stored, so no failed run enters the median.
        if (!nmap.waitForFinished(120000) || nmap.exitCode() != 0) {
            state.SkipWithError("nmap did not run");
            return;
        }
        const double seconds = timer.nsecsElapsed() / 1e9;
        state.PauseTiming();
        g_nmapSeconds.append(seconds);
        QSet<QString> found;
        auto matches = line.globalMatch(QString::fromLocal8Bit(nmap.readAllStandardOutput()));
        while (matches.hasNext())
            found.insert(matches.next().captured(1));
        found.remove(VirtualLan::BridgeAddress);
        g_nmapSame = g_nmapSame && found == g_expected;
        state.counters["found"] = static_cast<double>(found.size());
        state.ResumeTiming();
    }
}

BENCHMARK(BM_ProbePassWithPorts)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(Iterations);
BENCHMARK(BM_Nmap)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(Iterations);
BENCHMARK(BM_EchoOnlyAndWithPortsInTurn)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(Iterations);

} // namespace

int main(int argc, char* argv[])
{
    if (!enterBenchSandbox("bench_portcheck"))
        return RefusedExitCode;
    QCoreApplication app(argc, argv);
    VirtualLan lan;
    for (int i = 0; i < HostsUp; ++i) {
        LanHost* host = lan.addHost(QStringLiteral("192.0.2.") + QString::number(11 + i * 7));
        if (!host) {
            std::fprintf(stderr, "bench_portcheck: %s\n", qPrintable(lan.error()));
            return 1;
        }
        g_expected.insert(host->address);
        // Drops echo requests and listens on 22: only the port finds it.
        if (i < DroppingEcho && (!lan.dropInHost(*host, QStringLiteral("icmp type echo-request")) ||
                                 !lan.startInHost(*host, QStringLiteral("socat"),
                                                  {QStringLiteral("TCP-LISTEN:22,fork,reuseaddr"),
                                                   QStringLiteral("SYSTEM:true")}))) {
            std::fprintf(stderr, "bench_portcheck: %s\n", qPrintable(lan.error()));
            return 1;
        }
    }
    QProcess::execute(QStringLiteral("sleep"), {QStringLiteral("0.3")}); // the listeners bind

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    if (!g_passSeconds.isEmpty() && !g_nmapSeconds.isEmpty()) {
        const double pass = median(g_passSeconds);
        const double nmap = median(g_nmapSeconds);
        std::printf("median: probe pass with two ports %.3f s, nmap -sn -PS22,3389 %.3f s (ratio %.2f)\n",
                    pass, nmap, nmap > 0 ? pass / nmap : 0.0);
        std::printf("pass found every answering host: %s; nmap found the same hosts: %s\n",
                    g_passComplete ? "yes" : "NO", g_nmapSame ? "yes" : "NO");
        std::printf("goal (complete, at most 0.300 s, at most 0.5 x nmap): %s\n",
                    g_passComplete && pass <= 0.3 && pass <= 0.5 * nmap ? "met" : "MISSED");
    }
    if (!g_echoOnlySeconds.isEmpty()) {
        const double echo = median(g_echoOnlySeconds);
        const double withPorts = median(g_withPortsSeconds);
        std::printf(
            "in turn, %lld each: echo-only pass %.3f s (%.3f-%.3f), with two ports %.3f s (%.3f-%.3f); "
            "the ports add %.1f ms (goal: at most 30 ms): %s\n",
            static_cast<long long>(g_echoOnlySeconds.size()), echo,
            *std::min_element(g_echoOnlySeconds.cbegin(), g_echoOnlySeconds.cend()),
            *std::max_element(g_echoOnlySeconds.cbegin(), g_echoOnlySeconds.cend()), withPorts,
            *std::min_element(g_withPortsSeconds.cbegin(), g_withPortsSeconds.cend()),
            *std::max_element(g_withPortsSeconds.cbegin(), g_withPortsSeconds.cend()),
            (withPorts - echo) * 1000, withPorts - echo <= 0.030 ? "met" : "MISSED");
    }
    return 0;
}
