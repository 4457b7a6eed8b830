// Probe passes at scale, on the virtual LAN of tests/lan:
// - 20 answering hosts among 5,000 silent on-link addresses (a /15 routed onto the
//   LAN's bridge, where nobody answers): goal, all 20 Online;
// - 50,000 loopback addresses, all answering: goal, all Online, in at most
//   1 s per pass plus the time-out;
// - the first of these as whole processes in turn: `zuvo --status` on a file of the 5,020 hosts
//   beside `fping -a -r0 -t100 -i1` on the same addresses. Goal: at most half fping's time, all 20
//   Online.
#include "core/logwriter.h"
#include "core/services.h"
#include "inturn.h"
#include "lanbench.h"
#include "lang/language.h"
#include "shell/zuvohome.h"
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

// Lines of answered hosts: fping -a prints the address alone, zuvo --status "name, address, state, round
// trip" with "-" for none.
int answeredLines(const QByteArray& output)
{
    int answered = 0;
    for (const QByteArray& line : output.split('\n')) {
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() == 1 ? !line.trimmed().isEmpty() : fields.size() >= 4 && fields.at(3) != "-")
            ++answered;
    }
    return answered;
}

bool compareWholeProcesses()
{
    ZuvoHome home;
    const QStringList addresses = silentLan();
    QList<ZuvoHome::Host> hosts;
    for (qsizetype i = 0; i < addresses.size(); ++i) {
        const auto up = std::find_if(g_answering.cbegin(), g_answering.cend(),
                                     [&](const LanHost* h) { return h->address == addresses.at(i); });
        hosts.append({QStringLiteral("h%1").arg(i),
                      up != g_answering.cend() ? (*up)->macAddress
                                               : QStringLiteral("02:00:00:00:%1:%2")
                                                     .arg(i / 256, 2, 16, QLatin1Char('0'))
                                                     .arg(i % 256, 2, 16, QLatin1Char('0')),
                      {},
                      addresses.at(i)});
    }
    const QString file = home.writeHostsFile(QStringLiteral("hosts.xml"), hosts);
    QFile list(home.path(QStringLiteral("addresses.txt")));
    if (!list.open(QIODevice::WriteOnly))
        return false;
    list.write(addresses.join(QLatin1Char('\n')).toLatin1() + '\n');
    list.close();
    QProcess zuvoProcess;
    home.prepare(zuvoProcess);
    const auto judge = [](const QByteArray& output, int) {
        const int answered = answeredLines(output);
        return answered == HostsUp ? QString()
                                   : QStringLiteral("%1 of %2 answered").arg(answered).arg(HostsUp);
    };
    QList<InTurnSide> sides(2);
    sides[0].label = QStringLiteral("zuvo --status (5,020 hosts)");
    sides[0].program = zuvoProcess.program();
    sides[0].environment = zuvoProcess.processEnvironment();
    sides[0].arguments = {QStringLiteral("--status"), QStringLiteral("--wake-file"), file};
    sides[1].label = QStringLiteral("fping -a -r0 -t100 -i1 (5,020 addresses)");
    sides[1].program = QStringLiteral("fping");
    sides[1].arguments = {QStringLiteral("-a"),  QStringLiteral("-r0"), QStringLiteral("-t100"),
                          QStringLiteral("-i1"), QStringLiteral("-f"),  list.fileName()};
    for (InTurnSide& side : sides)
        side.judge = judge;
    QString load;
    if (!runInTurn(sides, 2, flushNeighbours, load))
        return false;
    printInTurn("a first pass, 20 answering among 5,000 silent on-link addresses", sides, load);
    std::printf("goal (all 20 Online in each run, median at most 0.5 x fping's): %s\n",
                sides[0].misses == 0 && middleOf(sides[0].seconds) <= 0.5 * middleOf(sides[1].seconds)
                    ? "met"
                    : "MISSED");
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    return runAmongSilentAddresses(argc, argv, "bench_probe_scale", HostsUp, g_answering,
                                   compareWholeProcesses);
}
