// The host list of the main window with 10,000 hosts (half of them sharing a
// name with another, one icon per host, 3 of 5 groups selected), on real
// widgets of the offscreen platform: a full rebuild, display passes in which
// 100 or all hosts change state, and the way from an empty window to one that
// shows the hosts of a loaded file.
#include "benchsandbox.h"
#include "core/hostregistry.h"
#include "core/listseam.h"
#include "fileformats/hostsfile.h"
#include "shell/appcontext.h"
#include "silentprompts.h"
#include "ui/grouplist/grouplistwidget.h"
#include "ui/hostlist/hostlistcontroller.h"
#include "ui/hostlist/hostlistmodel.h"
#include "ui/hostlist/hostlistview.h"
#include "ui/icons/hostimagelist.h"
#include "ui/mainwindow/mainwindow.h"
#include "ui/windowwiring.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {
constexpr int HostCount = 10000;

HostRecord benchHost(int i)
{
    HostRecord host;
    // The first half come in pairs of one name with two network cards.
    host.hostName = i < HostCount / 2 ? QStringLiteral("pc-%1").arg(i / 2) : QStringLiteral("host-%1").arg(i);
    host.macAddress = QStringLiteral("02:00:00:%1:%2:%3")
                          .arg((i >> 16) & 0xFF, 2, 16, QLatin1Char('0'))
                          .arg((i >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
                          .arg(i & 0xFF, 2, 16, QLatin1Char('0'));
    host.ipAddress = QStringLiteral("10.%1.%2.%3").arg(i >> 16).arg((i >> 8) & 0xFF).arg(i & 0xFF);
    host.groups = QStringLiteral("Group%1").arg(i % 5 + 1);
    host.iconFile = i % 3 ? QStringLiteral("workstation_on.ico") : QStringLiteral("server_on.ico");
    host.connectionType = i % 2;
    host.pingTime = QStringLiteral("0");
    return host;
}

// A wired main window over the 10,000 hosts, with the shipped icons.
struct WindowBench
{
    AppContext app{[](LogWriter&) {
        return std::make_unique<SilentPrompts>();
    }};
    HostImageList images{app.log};
    MainWindow window{{app.services(), app.inventory, app.settings, images}};

    WindowBench()
    {
        app.settings = AppSettings::defaults();
        app.settings.oneIconPerHost = true;
        app.settings.useGroupView = true;
        app.settings.listType = HostListView::Details;
        if (images.loadOverlays(QStringLiteral(ZUVO_BIN_DIR "/ListIcons")))
            images.loadIcons(QStringLiteral(ZUVO_BIN_DIR "/ListIcons"));
        wireMainWindow(app, window);
        window.applyGroupView();
        window.resize(1000, 700);
        window.show();
    }

    void fillTables()
    {
        for (int g = 1; g <= 5; ++g)
            app.inventory.groupTable.insert(g - 1,
                                            GroupRecord{QStringLiteral("Group%1").arg(g), {}, false, {}});
        for (int i = 0; i < HostCount; ++i) {
            HostRecord host = benchHost(i);
            app.registry().addHost(host, true);
        }
    }

    void selectThreeGroups()
    {
        window.listSeam().refreshGroupList(false);
        window.listSeam().selectGroupEntries({1, 2, 3});
    }

    void startupComplete()
    {
        app.flags.startupComplete = true;
        app.status().setStartupComplete(true);
    }
};

// The window the list benchmarks share. main() destroys it while the QApplication still exists: a
// function-static one went after it, and its widgets' destructors crashed the program at exit.
std::unique_ptr<WindowBench> g_shared;

WindowBench& shared()
{
    if (!g_shared) {
        g_shared = std::make_unique<WindowBench>();
        g_shared->fillTables();
        g_shared->selectThreeGroups();
        g_shared->startupComplete();
    }
    return *g_shared;
}

void changeStates(WindowBench& b, int count, int round)
{
    HostTable& hosts = b.app.inventory.hostTable;
    for (int i = 0; i < count; ++i) {
        const qsizetype index = (qsizetype(i) * 97) % hosts.size();
        HostRecord host = hosts.at(index);
        host.state = (round % 2) ? StateOnline : StateOffline;
        hosts.store(index, host);
    }
}

void RefreshHostList(benchmark::State& state)
{
    WindowBench& b = shared();
    for (auto _ : state) {
        b.window.listSeam().refreshHostList();
        QCoreApplication::processEvents(); // the views lay out and paint
    }
    state.counters["rows"] = b.window.hostList().model().rowCount();
}

void DisplayPass(benchmark::State& state)
{
    WindowBench& b = shared();
    b.window.listSeam().refreshHostList();
    QCoreApplication::processEvents();
    const int changed = static_cast<int>(state.range(0));
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        changeStates(b, changed, ++round);
        state.ResumeTiming();
        b.app.status().refreshStatus(true);
        QCoreApplication::processEvents();
    }
}

// From an empty window to one showing the hosts of a 10,000-host file: load,
// group list, host list, first paint, and the probe pass the load runs. The sandbox has no route to
// the hosts' addresses (10.0.0.0/16), so every echo request is refused at once and the pass costs
// only its own work, never a wait for the network.
void StartupToShownHosts(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("hosts.xml"));
    {
        WindowBench writer;
        writer.fillTables();
        writer.app.hostsFile().saveHostsList(file, writer.app.inventory.hostTable,
                                             writer.app.inventory.groupTable);
    }
    for (auto _ : state) {
        WindowBench b;
        b.app.hostsFile().loadFile(file, false);
        b.app.registry().reselectLastActiveGroups();
        b.window.listSeam().refreshHostList();
        b.app.status().refreshStatus(true);
        QCoreApplication::processEvents();
        if (b.window.hostList().model().rowCount() == 0)
            state.SkipWithError("no hosts shown");
        state.PauseTiming(); // tearing the window down is not part of starting
        b.window.close();
        state.ResumeTiming();
    }
}
} // namespace

BENCHMARK(RefreshHostList)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(DisplayPass)->Arg(100)->Arg(HostCount)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(StartupToShownHosts)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv)
{
    // The status cycle probes the hosts' addresses: they must not reach any real network.
    if (!enterBenchSandbox("bench_hostlist"))
        return RefusedExitCode;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_shared.reset();
    return 0;
}
