// Loading and saving hosts files of 50,000 hosts, in both formats, and the XML reader on a
// pathological element.
#include "core/hostregistry.h"
#include "core/logwriter.h"
#include "core/services.h"
#include "fileformats/hostsfile.h"
#include "fileformats/xmldocument.h"
#include "lang/language.h"
#include "silentprompts.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {
constexpr int HostCount = 50000;

struct Fixture
{
    Language lang;
    LogWriter log{lang};
    SilentPrompts prompts;
    Services services{log, lang, prompts};
    HostInventory inventory;
    HostRegistry registry{inventory, services};
    HostsFile hostsFile{services, registry, inventory};
    QTemporaryDir dir;

    Fixture()
    {
        for (int i = 0; i < HostCount; ++i) {
            HostRecord h;
            h.macAddress = QStringLiteral("00:1a:2b:%1:%2:%3")
                               .arg((i >> 16) & 0xFF, 2, 16, QLatin1Char('0'))
                               .arg((i >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
                               .arg(i & 0xFF, 2, 16, QLatin1Char('0'));
            h.ipAddress = QStringLiteral("10.%1.%2.%3").arg(i >> 16).arg((i >> 8) & 0xFF).arg((i & 0xFF) | 1);
            h.hostName = QStringLiteral("workstation-%1").arg(i);
            h.comment = QStringLiteral("Floor %1, room %2").arg(i % 7).arg(i % 300);
            h.groups = QStringLiteral("Office,Floor%1").arg(i % 7);
            h.wakeOnAlarm = i % 3 == 0;
            h.timer[1 + i % 7] = WakeDay{7, 30, 0, true};
            registry.addHost(h, true);
        }
        for (int g = 0; g < 8; ++g)
            inventory.groupTable.insert(g,
                                        GroupRecord{QStringLiteral("Floor%1").arg(g), QString(), false, {}});
    }

    QString path(const char* name) const { return dir.filePath(QLatin1StringView(name)); }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void Save(benchmark::State& state, const char* name)
{
    Fixture& f = fixture();
    // One untimed run first, so that the timed ones reuse the heap as a running program does.
    f.hostsFile.saveHostsList(f.path(name), f.inventory.hostTable, f.inventory.groupTable);
    for (auto _ : state) {
        if (!f.hostsFile.saveHostsList(f.path(name), f.inventory.hostTable, f.inventory.groupTable))
            state.SkipWithError("save failed");
    }
    state.SetItemsProcessed(state.iterations() * HostCount);
}

void Load(benchmark::State& state, const char* name)
{
    Fixture& f = fixture();
    if (!f.hostsFile.saveHostsList(f.path(name), f.inventory.hostTable, f.inventory.groupTable))
        state.SkipWithError("save failed");
    // Loading replaces the fixture's tables with an equal copy, so later runs see the same data.
    // One untimed load first, so that the timed ones reuse the heap as a running program does.
    f.hostsFile.loadFile(f.path(name), false);
    for (auto _ : state) {
        if (!f.hostsFile.loadFile(f.path(name), false) || f.inventory.hostCount != HostCount ||
            f.prompts.messages != 0)
            state.SkipWithError("load failed");
    }
    state.SetItemsProcessed(state.iterations() * HostCount);
}

void SaveXml(benchmark::State& state)
{
    Save(state, "hosts.xml");
}
void LoadXml(benchmark::State& state)
{
    Load(state, "hosts.xml");
}
void SaveMp(benchmark::State& state)
{
    Save(state, "hosts.mp");
}
void LoadMp(benchmark::State& state)
{
    Load(state, "hosts.mp");
}
// One element with 100,000 attributes (about 1 MB), none repeated: the check for a repeated
// attribute name must stay linear (goal: well under a second; a quadratic check took 21 s).
void ManyAttributes(benchmark::State& state)
{
    QByteArray bytes = "<r";
    for (int i = 0; i < 100000; ++i)
        bytes += " a" + QByteArray::number(i) + "=\"\"";
    bytes += "/>";
    for (auto _ : state) {
        XmlDocument document;
        if (!document.open(bytes))
            state.SkipWithError("the document was refused");
    }
}

BENCHMARK(ManyAttributes)->Unit(benchmark::kMillisecond);
BENCHMARK(SaveXml)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadXml)->Unit(benchmark::kMillisecond);
BENCHMARK(SaveMp)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadMp)->Unit(benchmark::kMillisecond);
} // namespace
