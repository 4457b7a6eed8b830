// A sweep of 192.0.2.0/24 with 20 hosts up (5 of them dropping UDP). In this process: the sweep
// itself, for the time its last host was found. Then whole processes in turn: `zuvo --scan` beside
// arp-scan tuned to one retry, a 20 ms time-out and 100 Mbit/s, 20 runs each, the neighbour table
// flushed before every run so that both meet the hosts as a first scan does. Goal: every host with
// its MAC in each run, median at most half the tuned arp-scan's. Runs in a virtual LAN of its own.
#include "core/logwriter.h"
#include "core/services.h"
#include "inturn.h"
#include "lan/virtuallan.h"
#include "lanbench.h"
#include "lang/language.h"
#include "scanner/localinterface.h"
#include "scanner/networksweep.h"
#include "shell/zuvohome.h"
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
constexpr int DroppingUdp = 5;
constexpr int Iterations = 7;
constexpr int WholeRuns = 20;

QMap<QString, QString> g_expected; // address -> MAC (upper case) of every host up
QList<double> g_scanSeconds;
QList<double> g_lastFoundSeconds;
bool g_scanComplete = true;

// The sweep reports through signals, so each run needs an event loop that spins until the sweep
// ends.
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
        // The timer is captured by reference and started just before the sweep. An address
        // reported twice keeps one entry with the newer MAC, but still moves lastFound on.
        QObject::connect(&sweep, &NetworkSweep::hostFound, &loop, [&](const FoundHost& host) {
            found.insert(host.address, host.macAddress);
            lastFound = timer.nsecsElapsed() / 1e9;
        });
        QObject::connect(&sweep, &NetworkSweep::finished, &loop, &QEventLoop::quit);
        // A sweep that stops early must end the loop too, or exec() would wait forever.
        QObject::connect(&sweep, &NetworkSweep::stopped, &loop, &QEventLoop::quit);
        state.ResumeTiming();
        timer.start();
        sweep.start(QStringLiteral("192.0.2."), 7);
        loop.exec();
        const double seconds = timer.nsecsElapsed() / 1e9;
        state.PauseTiming();
        g_scanSeconds.append(seconds);
        g_lastFoundSeconds.append(lastFound);
        // This machine's own address is not in g_expected, so leaving it in would fail the
        // comparison.
        found.remove(card.address);
        // Map equality covers keys and values: a missing host, an extra one or a MAC in lower case
        // all count as incomplete.
        g_scanComplete = g_scanComplete && found == g_expected;
        state.counters["found"] = static_cast<double>(found.size());
        state.ResumeTiming();
    }
}

QMap<QString, QString> foundHosts(const QByteArray& output)
{
    static const QRegularExpression line(QStringLiteral("^(192\\.0\\.2\\.\\d+)\\s+([0-9A-Fa-f:]{17})"),
                                         QRegularExpression::MultilineOption);
    QMap<QString, QString> found;
    auto matches = line.globalMatch(QString::fromLocal8Bit(output));
    while (matches.hasNext()) {
        const QRegularExpressionMatch m = matches.next();
        found.insert(m.captured(1), m.captured(2).toUpper());
    }
    found.remove(QStringLiteral("192.0.2.1")); // the bridge, this machine's own card
    return found;
}

QString judgeList(const QByteArray& output, int exitCode)
{
    if (exitCode != 0)
        return QStringLiteral("exit code %1").arg(exitCode);
    const QMap<QString, QString> found = foundHosts(output);
    return found == g_expected ? QString()
                               : QStringLiteral("found %1 of %2").arg(found.size()).arg(g_expected.size());
}

// zuvo --scan and a tuned arp-scan (one retry, 20 ms time-out, 100 Mbit/s), each a whole process,
// in turn, the neighbour table flushed before every run.
bool compareWholeProcesses()
{
    ZuvoHome home;
    QProcess zuvoProcess;
    home.prepare(zuvoProcess);
    QList<InTurnSide> sides(2);
    sides[0].label = QStringLiteral("zuvo --scan --subnet 192.0.2");
    sides[0].program = zuvoProcess.program();
    sides[0].environment = zuvoProcess.processEnvironment();
    sides[0].arguments = {QStringLiteral("--scan"), QStringLiteral("--subnet"), QStringLiteral("192.0.2")};
    sides[1].label = QStringLiteral("arp-scan --retry=1 --timeout=20 --bandwidth=100M");
    sides[1].program = QStringLiteral("arp-scan");
    sides[1].arguments = {QStringLiteral("--interface=br0"), QStringLiteral("--retry=1"),
                          QStringLiteral("--timeout=20"),    QStringLiteral("--bandwidth=100M"),
                          QStringLiteral("--quiet"),         QStringLiteral("192.0.2.0/24")};
    for (InTurnSide& side : sides)
        side.judge = judgeList;
    QString load;
    if (!runInTurn(sides, WholeRuns, flushNeighbours, load))
        return false;
    printInTurn("sweep of 192.0.2.0/24, 20 hosts up (5 dropping UDP)", sides, load);
    const bool met = sides[0].misses == 0 && middleOf(sides[0].seconds) <= 0.5 * middleOf(sides[1].seconds);
    std::printf("goal (every host found in each of %d runs, median at most 0.5 x the tuned arp-scan's): %s\n",
                WholeRuns, met ? "met" : "MISSED");
    return true;
}

BENCHMARK(BM_Scan)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(Iterations);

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

    if (!g_scanSeconds.isEmpty())
        std::printf("in this process: sweep finished %.3f s (last host found %.3f s), list complete: %s\n",
                    median(g_scanSeconds), median(g_lastFoundSeconds), g_scanComplete ? "yes" : "NO");
    if (!compareWholeProcesses())
        return 1;
    return 0;
}
