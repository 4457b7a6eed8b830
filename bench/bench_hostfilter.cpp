// The search of the main window's host list with 10,000 hosts, on real widgets of the offscreen platform
// in the details view: each keystroke in the search box (or a choice of the state filter) rebuilds the rows
// and resets the model, and the view lays out and paints. The goal is at most 50 ms a keystroke. The plain
// row building is measured alone too, to tell it from the model and the view.
#include "benchsandbox.h"
#include "core/hostregistry.h"
#include "core/listseam.h"
#include "shell/appcontext.h"
#include "silentprompts.h"
#include "ui/hostlist/hostlistcontroller.h"
#include "ui/hostlist/hostlistmodel.h"
#include "ui/hostlist/hostlistview.h"
#include "ui/hostlist/hostrows.h"
#include "ui/hostlist/hostsearchbar.h"
#include "ui/icons/hostimagelist.h"
#include "ui/mainwindow/mainwindow.h"
#include "ui/windowwiring.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {
constexpr int HostCount = 10000;

HostRecord benchHost(int i)
{
    HostRecord host;
    host.hostName = QStringLiteral("host-%1").arg(i, 5, 10, QLatin1Char('0'));
    host.macAddress = QStringLiteral("02:00:00:%1:%2:%3")
                          .arg((i >> 16) & 0xFF, 2, 16, QLatin1Char('0'))
                          .arg((i >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
                          .arg(i & 0xFF, 2, 16, QLatin1Char('0'));
    host.ipAddress = QStringLiteral("10.%1.%2.%3").arg(i >> 16).arg((i >> 8) & 0xFF).arg(i & 0xFF);
    host.comment = i % 7 ? QStringLiteral("Office floor %1").arg(i % 12) : QStringLiteral("Lab rack");
    host.state = i % 3 == 0 ? StateOnline : i % 3 == 1 ? StateOffline : StateStarting;
    host.iconFile = QStringLiteral("workstation_on.ico");
    return host;
}

struct FilterBench
{
    AppContext app{[](LogWriter&) {
        return std::make_unique<SilentPrompts>();
    }};
    HostImageList images{app.log};
    MainWindow window{{app.services(), app.inventory, app.settings, images}};

    FilterBench()
    {
        app.settings = AppSettings::defaults();
        app.settings.listType = HostListView::Details;
        if (images.loadOverlays(QStringLiteral(ZUVO_BIN_DIR "/ListIcons")))
            images.loadIcons(QStringLiteral(ZUVO_BIN_DIR "/ListIcons"));
        wireMainWindow(app, window);
        window.resize(1000, 700);
        window.show();
        for (int i = 0; i < HostCount; ++i) {
            HostRecord host = benchHost(i);
            app.registry().addHost(host, true);
        }
        window.listSeam().refreshHostList();
        app.flags.startupComplete = true;
        app.status().setStartupComplete(true);
        QCoreApplication::processEvents();
    }
};

FilterBench& shared()
{
    static FilterBench bench;
    return bench;
}

// What a user types, one keystroke after the other, and deletes again: a name, then a MAC piece.
const QStringList& keystrokes()
{
    static const QStringList texts = [] {
        QStringList all;
        for (const QString& word : {QStringLiteral("host-0421"), QStringLiteral("02:00:00:01:a")}) {
            for (qsizetype n = 1; n <= word.size(); ++n)
                all.append(word.left(n));
            for (qsizetype n = word.size() - 1; n >= 0; --n)
                all.append(word.left(n));
        }
        return all;
    }();
    return texts;
}

// One keystroke in the search box, through its signal, as the window serves it; then the view paints.
void Keystroke(benchmark::State& state)
{
    FilterBench& b = shared();
    QComboBox* states = b.window.searchBar().stateBox();
    states->setCurrentIndex(static_cast<int>(state.range(0)));
    QLineEdit* box = b.window.searchBar().searchBox();
    qsizetype next = 0;
    qint64 rows = 0;
    for (auto _ : state) {
        box->setText(keystrokes().at(next));
        next = (next + 1) % keystrokes().size();
        QCoreApplication::processEvents();
        rows += b.window.hostList().model().rowCount();
    }
    state.counters["rows"] = benchmark::Counter(double(rows) / double(state.iterations()));
    box->clear();
    states->setCurrentIndex(0);
}

// The state filter switched between all and online with a text in the box.
void StateChoice(benchmark::State& state)
{
    FilterBench& b = shared();
    b.window.searchBar().searchBox()->setText(QStringLiteral("office"));
    QComboBox* states = b.window.searchBar().stateBox();
    int choice = 0;
    for (auto _ : state) {
        choice = choice ? 0 : 1;
        states->setCurrentIndex(choice);
        QCoreApplication::processEvents();
    }
    b.window.searchBar().searchBox()->clear();
    states->setCurrentIndex(0);
}

// The row building alone (group filter, search, merging) for one keystroke's text.
void BuildRows(benchmark::State& state)
{
    FilterBench& b = shared();
    qsizetype next = 0;
    for (auto _ : state) {
        const HostSearch search{keystrokes().at(next), {}};
        next = (next + 1) % keystrokes().size();
        benchmark::DoNotOptimize(buildHostRows(b.app.inventory.hostTable, b.app.inventory.groupTable,
                                               GroupFilter{true, {}}, false, search));
    }
}
} // namespace

BENCHMARK(Keystroke)->Arg(0)->Arg(1)->ArgName("state")->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(StateChoice)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BuildRows)->Unit(benchmark::kMillisecond)->MinTime(1.0);

int main(int argc, char** argv)
{
    // Nothing here sends a packet, but every benchmark runs where none could leave the machine.
    if (!enterBenchSandbox("bench_hostfilter"))
        return RefusedExitCode;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
