// Adding and finding many hosts: the registry must stay linear, not quadratic.
#include "core/hostregistry.h"
#include "core/logwriter.h"
#include "core/services.h"
#include "lang/language.h"
#include "silentprompts.h"

#include <benchmark/benchmark.h>

namespace {
struct Fixture
{
    // Members are set up in declaration order: log is built from lang, and services from log, lang
    // and prompts, so this order must stay.
    Language lang;
    LogWriter log{lang};
    SilentPrompts prompts;
    Services services{log, lang, prompts};
    QList<HostRecord> records;

    explicit Fixture(int count) : records(count)
    {
        for (int i = 0; i < count; ++i) {
            // The index fills the last three bytes, which keeps the addresses distinct up to
            // 16,777,216 hosts: i = 258 gives 00:1a:2b:00:01:02.
            records[i].macAddress = QStringLiteral("00:1a:2b:%1:%2:%3")
                                        .arg((i >> 16) & 0xFF, 2, 16, QLatin1Char('0'))
                                        .arg((i >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
                                        .arg(i & 0xFF, 2, 16, QLatin1Char('0'));
            records[i].ipAddress = QStringLiteral("192.168.%1.%2").arg((i >> 8) & 0xFF).arg((i & 0xFF) | 1);
            records[i].hostName = QStringLiteral("host-%1").arg(i);
        }
    }
};

// The time of adding `count` hosts with distinct MAC addresses to an empty table.
void AddHosts(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    Fixture f(count);
    for (auto _ : state) {
        state.PauseTiming();
        auto inventory = std::make_unique<HostInventory>();
        // The list shares its data with f.records until the loop below asks for writable hosts. It
        // then gets its own copy, so each iteration starts from the same records.
        QList<HostRecord> batch = f.records;
        state.ResumeTiming();
        HostRegistry registry(*inventory, f.services);
        for (HostRecord& host : batch)
            registry.addHost(host, true);
        state.PauseTiming();
        if (inventory->hostCount != count)
            state.SkipWithError("wrong host count");
        // The filled table is freed while the clock is stopped, so the time covers adding only.
        inventory.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(AddHosts)->Arg(50000)->Unit(benchmark::kMillisecond);

// Finding every one of `count` hosts by its MAC address, written in the other letter case.
void FindHosts(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    Fixture f(count);
    HostInventory inventory;
    HostRegistry registry(inventory, f.services);
    QStringList upper;
    for (HostRecord host : f.records) {
        // The fixture writes lower-case hex digits, so the search text really differs from the
        // stored one: 00:1a:2b becomes 00:1A:2B.
        upper.append(host.macAddress.toUpper());
        registry.addHost(host, true);
    }
    for (auto _ : state) {
        qint64 found = 0;
        for (const QString& mac : upper)
            found += registry.findHostByMac(mac);
        // Handing the sum over keeps the compiler from dropping searches whose results nobody else
        // reads.
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(FindHosts)->Arg(50000)->Unit(benchmark::kMillisecond);
} // namespace
