// How soon a pass reconfirms the hosts that were Online when they sit among thousands of silent
// on-link addresses (a /15 routed onto the virtual LAN's bridge, where nobody answers): 20
// answering hosts among 5,000 silent addresses, 100 ms time-out. The kernel resolves only so many
// addresses at once and frees room as silent ones fail, so the whole pass takes long; goal: the
// 20 reconfirmed within 1 s + the time-out of the pass's start. Counters: confirmed_ms (the 20
// reconfirmed), pass_ms (the whole pass), up (of the 20).
#include "core/hostinventory.h"
#include "core/logwriter.h"
#include "core/services.h"
#include "lanbench.h"
#include "lang/language.h"
#include "scanner/neighbourtable.h"
#include "settings/appsettings.h"
#include "silentprompts.h"
#include "status/statusmonitor.h"

#include <QElapsedTimer>
#include <QSet>

#include <benchmark/benchmark.h>

namespace {

constexpr qint32 PingTimeOutMs = 100;
constexpr int HostsUp = 20;
constexpr int SilentAddresses = 5000;
const QString NotConfirmed = QStringLiteral("not confirmed");

QList<const LanHost*> g_answering;

NeighbourMacs neighbourMacs()
{
    NeighbourMacs macs;
    for (const NeighbourEntry& entry : readNeighbourTable()) {
        if (entry.complete())
            macs.insert(entry.address, entry.macAddress);
    }
    return macs;
}

// Notes when the last of the watched slots was written as Online during the pass.
class ConfirmationWatch : public HostTableObserver
{
public:
    ConfirmationWatch(const HostTable& hosts, QSet<qsizetype> watched, const QElapsedTimer& clock)
        : m_hosts(hosts), m_waiting(std::move(watched)), m_clock(clock)
    {}
    qint64 confirmedMs = -1;

    void hostsInserted(qsizetype, qsizetype) override {}
    void hostsRemoved(qsizetype, qsizetype) override {}
    void tableReset() override {}
    void hostChanged(qsizetype index) override
    {
        const HostRecord& host = m_hosts.at(index);
        if (!m_waiting.contains(index) || host.state != StateOnline || host.pingTime == NotConfirmed)
            return;
        m_waiting.remove(index);
        if (m_waiting.isEmpty())
            confirmedMs = m_clock.elapsed();
    }

private:
    const HostTable& m_hosts;
    QSet<qsizetype> m_waiting;
    const QElapsedTimer& m_clock;
};

// The table: the silent addresses with the answering hosts spread among them, all of those Online.
QSet<qsizetype> fillTable(HostTable& hosts)
{
    QSet<qsizetype> answering;
    QList<HostRecord> records;
    const int every = SilentAddresses / HostsUp;
    for (int i = 0; i < SilentAddresses; ++i) {
        HostRecord silent;
        silent.hostName = QStringLiteral("silent%1").arg(i);
        silent.ipAddress = QStringLiteral("10.8.%1.%2").arg(i / 250).arg(i % 250 + 1);
        silent.macAddress = QStringLiteral("02:00:00:00:%1:%2")
                                .arg(i / 256, 2, 16, QLatin1Char('0'))
                                .arg(i % 256, 2, 16, QLatin1Char('0'));
        silent.subnetMask = QStringLiteral("255.254.0.0");
        records.append(silent);
        if (i % every == every / 2) {
            const LanHost* lanHost = g_answering.at(i / every);
            HostRecord up;
            up.hostName = QStringLiteral("up%1").arg(i / every);
            up.ipAddress = lanHost->address;
            up.macAddress = lanHost->macAddress.toUpper();
            up.subnetMask = QStringLiteral("255.255.255.0");
            up.state = up.previousState = StateOnline;
            up.pingTime = NotConfirmed;
            answering.insert(records.size());
            records.append(up);
        }
    }
    hosts.resize(records.size());
    for (qsizetype i = 0; i < records.size(); ++i)
        hosts.store(i, records.at(i));
    return answering;
}

void BM_OnlineHostsReconfirmed(benchmark::State& state)
{
    Language lang;
    LogWriter log(lang);
    SilentPrompts prompts;
    Services services{log, lang, prompts};
    HostInventory inventory;
    AppSettings settings = AppSettings::defaults();
    settings.pingTimeout = PingTimeOutMs;
    StatusMonitor monitor(services, inventory, settings);
    StatusMonitor::Hooks hooks;
    hooks.neighbourMacs = neighbourMacs;
    monitor.setHooks(hooks);

    QList<double> confirmed;
    QList<double> pass;
    qsizetype up = 0;
    for (auto _ : state) {
        state.PauseTiming();
        flushNeighbours();
        const QSet<qsizetype> answering = fillTable(inventory.hostTable);
        inventory.hostCount = static_cast<qint32>(inventory.hostTable.size());
        QElapsedTimer clock;
        ConfirmationWatch watch(inventory.hostTable, answering, clock);
        inventory.hostTable.setObserver(&watch);
        state.ResumeTiming();

        clock.start();
        monitor.refreshStatusThread();
        pass.append(double(clock.elapsed()));

        state.PauseTiming();
        inventory.hostTable.setObserver(nullptr);
        confirmed.append(double(watch.confirmedMs));
        up = std::count_if(answering.cbegin(), answering.cend(),
                           [&](qsizetype i) { return inventory.hostTable.at(i).state == StateOnline; });
        state.ResumeTiming();
    }
    state.counters["confirmed_ms"] = median(confirmed);
    state.counters["pass_ms"] = median(pass);
    state.counters["up"] = double(up);
}

BENCHMARK(BM_OnlineHostsReconfirmed)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(3);

} // namespace

int main(int argc, char* argv[])
{
    return runAmongSilentAddresses(argc, argv, "bench_probe_order", HostsUp, g_answering);
}
