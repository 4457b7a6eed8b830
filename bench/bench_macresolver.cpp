// The manufacturer look-up: building the registry index, one look-up
// against a plain scan of the registry text, and loading a 50,000-host file
// while every added host asks the MAC resolver plug-in.
#include "core/hostregistry.h"
#include "core/logwriter.h"
#include "core/services.h"
#include "fileformats/hostsfile.h"
#include "lang/language.h"
#include "macresolver/ouiindex.h"
#include "pluginhost/api/secretstore.h"
#include "pluginhost/pluginframework.h"
#include "pluginhost/pluginhost.h"
#include "silentprompts.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {
const QString Registry = QStringLiteral("/usr/share/ieee-data");
constexpr int HostCount = 50000;

// Addresses spread over the registry: the OUIs of every 97th base-16 line.
QStringList sampleAddresses(const QByteArray& text)
{
    QStringList macs;
    qsizetype at = 0;
    int line = 0;
    // Searching from at + 1 steps past the previous match. When none is left, indexOf returns -1
    // and the loop ends.
    while ((at = text.indexOf("(base 16)", at + 1)) > 0) {
        // The remainder is zero for matches 0, 97, 194 and so on, and only those are kept.
        if (line++ % 97)
            continue;
        // Goes back to the start of the line holding the match. Without an earlier newline,
        // lastIndexOf gives -1 and the start becomes 0. The six hex digits there plus a fixed tail
        // form an address, such as 000C29A1B2C3.
        const qsizetype start = text.lastIndexOf('\n', at) + 1;
        macs.append(QString::fromLatin1(text.mid(start, 6)) + QStringLiteral("A1B2C3"));
    }
    return macs;
}

QByteArray readRegistry()
{
    QFile file(Registry + QStringLiteral("/oui.txt"));
    // A file that cannot be opened gives an empty text, from which sampleAddresses makes an empty
    // list.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void BuildIndex(benchmark::State& state)
{
    for (auto _ : state) {
        // A new index in each iteration makes every load start from nothing.
        OuiIndex index;
        if (!index.loadFolder(Registry))
            state.SkipWithError("no IEEE registry (package ieee-data)");
        benchmark::DoNotOptimize(index.size());
    }
}

void IndexedLookup(benchmark::State& state)
{
    // Built once before the loop, so the cost of loading stays out of the look-up time.
    OuiIndex index;
    if (!index.loadFolder(Registry))
        state.SkipWithError("no IEEE registry (package ieee-data)");
    const QStringList macs = sampleAddresses(readRegistry());
    qsizetype i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(index.lookup(macs.at(i)));
        i = (i + 1) % macs.size();
    }
}

// What a look-up costs without an index: find the key in the registry text, then its name.
void ScanLookup(benchmark::State& state)
{
    const QByteArray text = readRegistry();
    const QStringList macs = sampleAddresses(text);
    qsizetype i = 0;
    for (auto _ : state) {
        const QByteArray key = macs.at(i).left(6).toLatin1();
        // The search starts at the beginning of the text each time, so its cost grows with how far
        // down the key stands.
        const qsizetype at = text.indexOf(key);
        const qsizetype marker = text.indexOf("(base 16)\t\t", at);
        // The marker is 11 characters long, 9 for "(base 16)" and 2 tabs, so the name starts at
        // marker + 11. With the marker at 100 and the newline at 130, mid(111, 19) takes the name.
        benchmark::DoNotOptimize(text.mid(marker + 11, text.indexOf('\n', marker) - marker - 11));
        i = (i + 1) % macs.size();
    }
}

// Stands in for a secret store because PluginFramework is given one. It keeps nothing and answers
// each call with a default Result.
class NoSecrets : public SecretStore
{
public:
    Result readSecret(const QString&) override { return {}; }
    Result writeSecret(const QString&, const QString&) override { return {}; }
    Result deleteSecret(const QString&) override { return {}; }
};

void LoadWithResolverHook(benchmark::State& state)
{
    Language lang;
    LogWriter log{lang};
    SilentPrompts prompts;
    Services services{log, lang, prompts};
    HostInventory inventory;
    HostRegistry registry{inventory, services};
    HostsFile hostsFile{services, registry, inventory};
    NoSecrets secrets;
    // The lambda holds log and secrets by reference. Both are declared before plugins and so
    // outlive it.
    PluginHost plugins(services, [&]() -> std::unique_ptr<IFrameworkControl> {
        return std::make_unique<PluginFramework>(log, secrets, QStringList{QStringLiteral(ZUVO_PLUGIN_DIR)});
    });
    const QString command = QStringLiteral("DornquillMacResolver.GetManufacturer");
    // A trial command runs before anything is timed: an empty answer ends the benchmark here, as
    // loading would otherwise be measured without real look-ups.
    if (!plugins.startPluginFramework() ||
        plugins.runTextCommand(command, QStringLiteral("00:0C:29:00:00:01")).isEmpty()) {
        state.SkipWithError("the MAC resolver plug-in or its registry is missing");
        return;
    }
    const QStringList macs = sampleAddresses(readRegistry());
    for (int i = 0; i < HostCount; ++i) {
        HostRecord h;
        // Six digits from the registry sample are followed by the index as six hex digits, so the
        // addresses differ although the samples repeat: sample 000C29 with i = 258 gives
        // 000C29000102.
        h.macAddress =
            macs.at(i % macs.size()).left(6) + QStringLiteral("%1").arg(i, 6, 16, QLatin1Char('0'));
        h.ipAddress = QStringLiteral("10.%1.%2.%3").arg(i >> 16).arg((i >> 8) & 0xFF).arg((i & 0xFF) | 1);
        h.hostName = QStringLiteral("workstation-%1").arg(i);
        registry.addHost(h, true);
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("hosts.xml"));
    hostsFile.saveHostsList(path, inventory.hostTable, inventory.groupTable);
    // Set only after the table is filled and saved, so preparing the file does not call the
    // plug-in. The lambda refers to plugins and command, which must still exist whenever it is
    // called.
    registry.setManufacturerLookup([&](const QString& mac) { return plugins.runTextCommand(command, mac); });
    // This untimed load goes first, so that the timed ones all replace tables that an earlier load
    // has filled.
    hostsFile.loadFile(path, false);
    for (auto _ : state) {
        if (!hostsFile.loadFile(path, false) || inventory.hostCount != HostCount)
            state.SkipWithError("load failed");
    }
    state.SetItemsProcessed(state.iterations() * HostCount);
}
} // namespace

BENCHMARK(BuildIndex)->Unit(benchmark::kMillisecond);
// No unit is set, so this one reports nanoseconds while ScanLookup reports microseconds; convert
// before comparing the two.
BENCHMARK(IndexedLookup);
BENCHMARK(ScanLookup)->Unit(benchmark::kMicrosecond);
BENCHMARK(LoadWithResolverHook)->Unit(benchmark::kMillisecond);
