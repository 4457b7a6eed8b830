// Probe passes at scale, on the virtual LAN of tests/lan:
// - 20 answering hosts among 5,000 silent on-link addresses (a /15 routed onto the
//   LAN's bridge, where nobody answers): goal, all 20 Online;
// - 50,000 loopback addresses, all answering: goal, all Online, in at most
//   1 s per pass plus the time-out.
#include "core/logwriter.h"
#include "core/services.h"
#include "lanbench.h"
#include "lang/language.h"
#include "silentprompts.h"
#include "status/echoprober.h"

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

constexpr qint32 PingTimeOutMs = 100;
constexpr int HostsUp = 20;
constexpr int SilentAddresses = 5000;
constexpr int LoopbackHosts = 50000;

QList<const LanHost*> g_answering;

// The silent addresses with the answering hosts spread among them, the last one at the very end.
QStringList silentLan()
{
    QStringList addresses;
    const int every = SilentAddresses / HostsUp;
    for (int i = 0; i < SilentAddresses; ++i) {
        addresses.append(QStringLiteral("10.8.%1.%2").arg(i / 250).arg(i % 250 + 1));
        if (i % every == every - 1)
            addresses.append(g_answering.at(i / every)->address);
    }
    return addresses;
}

QStringList loopback()
{
    QStringList addresses;
    for (int i = 0; i < LoopbackHosts; ++i)
        addresses.append(QStringLiteral("127.0.%1.%2").arg(i / 250).arg(i % 250 + 1));
    return addresses;
}

void runPasses(benchmark::State& state, const QStringList& addresses)
{
    Language lang;
    LogWriter log(lang);
    SilentPrompts prompts;
    Services services{log, lang, prompts};
    EchoProber prober(services);
    qsizetype up = 0;
    qsizetype unprobed = 0;
    for (auto _ : state) {
        const QList<PingResult> results = prober.probeAll(addresses, PingTimeOutMs);
        up =
            std::count_if(results.cbegin(), results.cend(), [](const PingResult& r) { return r.answered(); });
        unprobed =
            std::count_if(results.cbegin(), results.cend(), [](const PingResult& r) { return !r.probed(); });
    }
    state.counters["up"] = double(up);
    state.counters["unprobed"] = double(unprobed);
    state.counters["hosts"] = double(addresses.size());
}

void BM_AnsweringAmongSilentOnLink(benchmark::State& state)
{
    runPasses(state, silentLan());
}

void BM_LoopbackAllAnswering(benchmark::State& state)
{
    runPasses(state, loopback());
}

BENCHMARK(BM_AnsweringAmongSilentOnLink)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(3);
BENCHMARK(BM_LoopbackAllAnswering)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(5);

} // namespace

int main(int argc, char* argv[])
{
    return runAmongSilentAddresses(argc, argv, "bench_probe_scale", HostsUp, g_answering);
}
