// One probe pass over a /24 with 20 hosts up, side by side with fping over the
// same LAN in the same run. Goal: the pass takes at most 0.2 s and at most
// 0.6 times fping's time. Runs in a virtual LAN of its own (root only).
#include "benchsandbox.h"
#include "core/logwriter.h"
#include "core/services.h"
#include "lan/virtuallan.h"
#include "lang/language.h"
#include "status/echoprober.h"
#include "support/recordingprompts.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

constexpr qint32 PingTimeOutMs = 100;
constexpr int HostsUp = 20;
constexpr int Iterations = 5;

struct Totals
{
    double seconds = 0;
    int passes = 0;

    double mean() const { return passes ? seconds / passes : 0; }
};
Totals g_probe;
Totals g_fping;

QStringList wholeSubnet()
{
    QStringList addresses;
    for (int i = 1; i <= 254; ++i)
        addresses.append(QStringLiteral("192.0.2.") + QString::number(i));
    return addresses;
}

void BM_ProbePass(benchmark::State& state)
{
    Language lang;
    LogWriter log(lang);
    RecordingPrompts prompts;
    Services services{log, lang, prompts};
    EchoProber prober(services);
    const QStringList addresses = wholeSubnet();
    int up = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const QList<PingResult> results = prober.probeAll(addresses, PingTimeOutMs);
        g_probe.seconds += timer.nsecsElapsed() / 1e9;
        ++g_probe.passes;
        up = static_cast<int>(std::count_if(results.cbegin(), results.cend(),
                                            [](const PingResult& r) { return r.answered(); }));
    }
    state.counters["up"] = up;
}

void BM_Fping(benchmark::State& state)
{
    int up = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        QProcess fping;
        fping.start(QStringLiteral("fping"),
                    {QStringLiteral("-a"), QStringLiteral("-r0"), QStringLiteral("-t100"),
                     QStringLiteral("-i1"), QStringLiteral("-g"), QStringLiteral("192.0.2.0/24")});
        if (!fping.waitForFinished(60000)) {
            state.SkipWithError("fping did not run");
            return;
        }
        g_fping.seconds += timer.nsecsElapsed() / 1e9;
        ++g_fping.passes;
        up = static_cast<int>(fping.readAllStandardOutput().count('\n'));
    }
    state.counters["up"] = up;
}

BENCHMARK(BM_ProbePass)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(Iterations);
BENCHMARK(BM_Fping)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(Iterations);

} // namespace

int main(int argc, char* argv[])
{
    if (!enterBenchSandbox("bench_probe"))
        return RefusedExitCode;
    QCoreApplication app(argc, argv);
    VirtualLan lan;
    for (int i = 0; i < HostsUp; ++i) {
        if (!lan.addHost(QStringLiteral("192.0.2.") + QString::number(11 + i))) {
            std::fprintf(stderr, "bench_probe: %s\n", qPrintable(lan.error()));
            return 1;
        }
    }
    // Both sides start from the same neighbour table: the live hosts known, the rest unresolved.
    QProcess::execute(QStringLiteral("fping"),
                      {QStringLiteral("-q"), QStringLiteral("-r0"), QStringLiteral("-t100"),
                       QStringLiteral("-g"), QStringLiteral("192.0.2.0/24")});

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    if (g_probe.passes && g_fping.passes) {
        const double ratio = g_probe.mean() / g_fping.mean();
        std::printf("probe pass %.3f s, fping %.3f s, ratio %.2f (goal: at most 0.200 s and 0.60): %s\n",
                    g_probe.mean(), g_fping.mean(), ratio,
                    g_probe.mean() <= 0.2 && ratio <= 0.6 ? "met" : "MISSED");
    }
    return 0;
}
