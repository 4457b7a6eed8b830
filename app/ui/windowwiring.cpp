#include "ui/windowwiring.h"

#include "history/historyrecorder.h"
#include "shell/appcontext.h"
#include "ui/grouplist/grouplistwidget.h"
#include "ui/hostlist/hostlistcontroller.h"
#include "ui/hostlist/hostlistmodel.h"
#include "ui/mainwindow/mainwindow.h"

void wireMainWindow(AppContext& app, MainWindow& window)
{
    app.wake().setView(&window.wakeView());
    app.setListSeam(&window.listSeam());

    HostsFile::Hooks hooks = app.hostsFileHooks();
    hooks.clearHostListView = [&window] {
        window.hostList().clearItems();
    };
    hooks.selectedGroupEntries = [&window] {
        return window.groupList().selectedEntries();
    };
    hooks.setWindowCaption = [&window](const QString& caption) {
        window.setHostsFileCaption(caption);
    };
    app.hostsFile().setHooks(hooks);

    StatusMonitor& status = app.status();
    HostListController& hostList = window.hostList();
    hostList.setHooks({[&window] { return window.groupList().filter(); },
                       [&status] {
                           const bool running = status.statusTimerEnabled();
                           status.stopStatusTimer();
                           return running;
                       },
                       [&status](bool wasRunning) {
                           if (wasRunning)
                               status.startStatusTimer();
                       },
                       [&app] {
                           if (app.flags.startupComplete)
                               app.status().refreshStatus(true);
                       }});

    HostListModel* model = &hostList.model();
    model->setLastSeen([&app](const QString& host) -> std::optional<HostListModel::Seen> {
        HistoryRecorder* history = app.history();
        if (!history)
            return std::nullopt;
        const std::optional<qint64> last = history->lastSeen(host);
        return HostListModel::Seen{!last && history->isOnline(host), last};
    });
    QObject::connect(&status, &StatusMonitor::hostIconChanged, model, &HostListModel::refreshHostIcon);
    QObject::connect(&status, &StatusMonitor::hostStateTextChanged, model, &HostListModel::setStateText);
    QObject::connect(&status, &StatusMonitor::statusRefreshed, model, &HostListModel::flushChanges);
    // The pass's line is about one host; with several selected the panel keeps their count.
    QObject::connect(&status, &StatusMonitor::selectedHostStatusChanged, &window,
                     [&window](const QString& line) {
                         if (window.hostList().selectedHostIndexes().size() == 1)
                             window.setStatusPanelText(1, line);
                     });
    QObject::connect(&window, &MainWindow::wakeRequested, &window,
                     [&app](const QList<qint32>& hosts) { app.wake().wakeSelectedHosts(hosts); });
}
