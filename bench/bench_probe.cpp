// One probe pass over a /24 with 20 hosts up: in this process (goal: at most 0.2 s), then
// `zuvo --status` on a file of the 254 addresses beside fping over the same LAN, whole processes in
// turn. Runs in a virtual LAN of its own (root only).
#include "benchsandbox.h"
#include "core/logwriter.h"
#include "core/services.h"
#include "inturn.h"
#include "lan/virtuallan.h"
#include "lang/language.h"
#include "shell/zuvohome.h"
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
constexpr int WholeRuns = 10;

struct Totals
{
    double seconds = 0;
    int passes = 0;

    double mean() const { return passes ? seconds / passes : 0; }
};
Totals g_probe;

QStringList wholeSubnet()
{
    QStringList addresses;
    // Runs from .1 to .254, leaving out the network address .0 and the broadcast address .255.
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
        // The time is taken before the answers are counted, so the counting does not add to the
        // mean.
        g_probe.seconds += timer.nsecsElapsed() / 1e9;
        ++g_probe.passes;
        // Assigned and not added up, so the counter shows the hosts of the last pass only.
        up = static_cast<int>(std::count_if(results.cbegin(), results.cend(),
                                            [](const PingResult& r) { return r.answered(); }));
    }
    state.counters["up"] = up;
}

// Addresses that answered, from lines that end with the answer (fping -a: the address alone;
// zuvo --status: name, address, state, round trip or "-").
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

// zuvo --status on a file of the 254 addresses beside fping over the same /24, whole processes in turn.
bool compareWholeProcesses(const QList<const LanHost*>& hosts)
{
    ZuvoHome home;
    QList<ZuvoHome::Host> entries;
    for (int i = 1; i <= 254; ++i) {
        const QString address = QStringLiteral("192.0.2.") + QString::number(i);
        const auto host = std::find_if(hosts.cbegin(), hosts.cend(),
                                       [&](const LanHost* h) { return h->address == address; });
        // The hosts' own MACs: an answer from another card than the file's does not count.
        const QString mac = host != hosts.cend()
                                ? (*host)->macAddress
                                : QStringLiteral("02:00:00:00:00:%1").arg(i, 2, 16, QLatin1Char('0'));
        entries.append({QStringLiteral("host-%1").arg(i), mac, {}, address});
    }
    const QString file = home.writeHostsFile(QStringLiteral("hosts.xml"), entries);
    QProcess zuvoProcess;
    home.prepare(zuvoProcess);
    // The answering hosts and this machine's own address on the bridge.
    const int expected = static_cast<int>(hosts.size()) + 1;
    const auto judge = [expected](const QByteArray& output, int) {
        const int answered = answeredLines(output);
        return answered == expected ? QString()
                                    : QStringLiteral("%1 of %2 answered").arg(answered).arg(expected);
    };
    QList<InTurnSide> sides(2);
    sides[0].label = QStringLiteral("zuvo --status (254 hosts)");
    sides[0].program = zuvoProcess.program();
    sides[0].environment = zuvoProcess.processEnvironment();
    sides[0].arguments = {QStringLiteral("--status"), QStringLiteral("--wake-file"), file};
    sides[1].label = QStringLiteral("fping -a -r0 -t100 -i1 -g 192.0.2.0/24");
    sides[1].program = QStringLiteral("fping");
    sides[1].arguments = {QStringLiteral("-a"),  QStringLiteral("-r0"), QStringLiteral("-t100"),
                          QStringLiteral("-i1"), QStringLiteral("-g"),  QStringLiteral("192.0.2.0/24")};
    for (InTurnSide& side : sides)
        side.judge = judge;
    QString load;
    if (!runInTurn(sides, WholeRuns, {}, load))
        return false;
    printInTurn("one probe pass over 192.0.2.0/24, 20 hosts up", sides, load);
    return true;
}

BENCHMARK(BM_ProbePass)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(Iterations);

} // namespace

int main(int argc, char* argv[])
{
    if (!enterBenchSandbox("bench_probe"))
        return RefusedExitCode;
    QCoreApplication app(argc, argv);
    VirtualLan lan;
    QList<const LanHost*> hosts;
    for (int i = 0; i < HostsUp; ++i) {
        const LanHost* host = lan.addHost(QStringLiteral("192.0.2.") + QString::number(11 + i));
        if (!host) {
            std::fprintf(stderr, "bench_probe: %s\n", qPrintable(lan.error()));
            return 1;
        }
        hosts.append(host);
    }
    // Both sides start from the same neighbour table: the live hosts known, the rest unresolved.
    QProcess::execute(QStringLiteral("fping"),
                      {QStringLiteral("-q"), QStringLiteral("-r0"), QStringLiteral("-t100"),
                       QStringLiteral("-g"), QStringLiteral("192.0.2.0/24")});

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    if (g_probe.passes)
        std::printf("in this process: probe pass %.3f s (goal: at most 0.200 s): %s\n", g_probe.mean(),
                    g_probe.mean() <= 0.2 ? "met" : "MISSED");
    if (!compareWholeProcesses(hosts))
        return 1;
    return 0;
}
