#include "ui/mainwindow/menuwiring.h"

#include "core/externaltools.h"
#include "core/hostfinder.h"
#include "core/hostinventory.h"
#include "core/logwriter.h"
#include "core/services.h"
#include "core/userprompts.h"
#include "history/historyrecorder.h"
#include "lang/language.h"
#include "pluginhost/externaltoolrunner.h"
#include "pluginhost/pluginhost.h"
#include "pluginhost/shutdowndispatch.h"
#include "settings/appsettings.h"
#include "shell/appflags.h"
#include "shell/updatecheck.h"
#include "status/rebootcycle.h"
#include "status/statusmonitor.h"
#include "ui/artwork/artwork.h"
#include "ui/dialogs/common/imagelistpictures.h"
#include "ui/dialogs/dialogcommands.h"
#include "ui/grouplist/grouplistwidget.h"
#include "ui/help/helpcommands.h"
#include "ui/history/historyexport.h"
#include "ui/hostlist/hostlistcontroller.h"
#include "ui/hostlist/hostlistmodel.h"
#include "ui/hostlist/hostlistview.h"
#include "ui/hostsfilewindow/hostsfilecommands.h"
#include "ui/hostsfilewindow/hostsfilewindow.h"
#include "ui/mainwindow/mainwindow.h"
#include "ui/menus/mainmenus.h"
#include "ui/menus/menucommands.h"
#include "wake/wakeengine.h"

#include <QDesktopServices>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QToolBar>

namespace {
// The host list as the find dialog searches and selects it: the model's rows in display order.
class WindowHostList : public HostListTarget
{
public:
    explicit WindowHostList(MainWindow& window) : m_window(window) {}

    QList<HostListItem> itemsInDisplayOrder() const override
    {
        const HostListModel& model = m_window.hostList().model();
        QList<HostListItem> items;
        // Each item pairs the host's index in the inventory with the text of its first column; the
        // row number itself is not passed on.
        for (int row = 0; row < model.rowCount(); ++row)
            items.append({model.hostAt(row), model.index(row, 0).data().toString()});
        return items;
    }
    void clearHostSelection() override { m_window.hostList().clearSelection(); }
    // Adds the host to the selection without clearing it, so several calls build up a multiple
    // selection. A caller that wants only this host calls clearHostSelection() first.
    void selectHostItem(qint32 hostIndex) override
    {
        HostListModel& model = m_window.hostList().model();
        const int row = model.rowOfHost(hostIndex);
        // A negative row means the host is not in the list at present; the selection then stays as
        // it was.
        if (row < 0)
            return;
        const QModelIndex index = model.index(row, 0);
        QItemSelectionModel* selection = m_window.hostListView().selectionModel();
        // The Rows flag extends the selection to the whole row, which the details view expects,
        // and still covers the name column the icon views use.
        selection->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        // NoUpdate moves the current item without touching the selection just made.
        // currentHostItem() prefers this item, so later commands act on the host found.
        selection->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
        if (QAbstractItemView* view = m_window.hostListView().currentView())
            view->scrollTo(index);
    }

private:
    MainWindow& m_window;
};

// The host list's current item, or its first selected one; an invalid index when there is none.
// The icon views select only the name column and the details view whole rows, so a host counts as
// selected by its name column.
QModelIndex currentHostItem(MainWindow& window)
{
    const HostListView& view = window.hostListView();
    // The current cell may be in any column, for example row 5, column 3, and is moved to row 5,
    // column 0. An invalid index stays invalid.
    const QModelIndex current = view.selectionModel()->currentIndex().siblingAtColumn(0);
    // The current item can be unselected, for instance after a Ctrl+click on it, so being current
    // is not enough.
    if (current.isValid() && view.selectionModel()->isSelected(current))
        return current;
    const QList<int> rows = view.selectedRows();
    return rows.isEmpty() ? QModelIndex() : window.hostList().model().index(rows.first(), 0);
}
} // namespace

struct MenuWiring::Parts
{
    // The dialogs are given their copy of saveSettings before the parameter is moved into the
    // member of the same name. Declaring that member ahead of the dialogs would hand them an empty
    // function.
    Parts(const Context& context, MainWindow& window, std::function<void()> saveSettings)
        : hostList(window), pictures(window.images(), context.dialogs.settings),
          commands(context.commands, {[&window] { return window.hostList().selectedHostIndexes(); },
                                      [&window] { return window.groupList().selectedEntries(); },
                                      [&window] {
                                          // Only announces the wish to exit; ending the program is
                                          // left to whoever listens to the window's signal.
                                          emit window.exitRequested();
                                      }}),
          dialogs(context.dialogs, dialogEnvironment(context, window, saveSettings)),
          hostsFiles(context.commands.services, context.commands.hostsFile, HostsFolder()),
          help(context.commands.services, context.dialogs.settings,
               [](const QUrl& url) { return QDesktopServices::openUrl(url); }),
          saveSettings(std::move(saveSettings))
    {}

    DialogCommands::Environment dialogEnvironment(const Context& context, MainWindow& window,
                                                  const std::function<void()>& saveSettings)
    {
        DialogCommands::Environment environment;
        environment.owner = &window;
        environment.lists = &window.listSeam();
        environment.pictures = &pictures;
        PluginHost& plugins = context.plugins;
        environment.pluginInformation = [&plugins]() -> std::optional<QStringList> {
            if (!plugins.isPluginFrameworkActive())
                return std::nullopt;
            return QStringList{plugins.frameworkInformation(true)} + plugins.pluginInformationList(true);
        };
        environment.pluginId = [&plugins](const QString& progId) {
            return plugins.findPluginId(progId);
        };
        environment.shutdownPlugins = [&shutdown = context.shutdown] {
            return shutdown.installedShutdownPlugins();
        };
        environment.configurePlugin = [&plugins](const QString& progId) {
            plugins.configurePlugin(plugins.findPluginId(progId));
        };
        environment.powerSettingsOffered = [&flags = context.dialogs.flags, &shutdown = context.shutdown] {
            return flags.shutdownAvailable && shutdown.offersRebootAndSuspend();
        };
        environment.openPowerSettings = [&plugins](const QString& name, const QString& address,
                                                   const QString& mac) {
            plugins.startHostCommand(QStringLiteral("DornquillSshPower.HostSettings"), name,
                                     {{QStringLiteral("name"), name},
                                      {QStringLiteral("address"), address},
                                      {QStringLiteral("mac"), mac}},
                                     true, {}, {});
        };
        environment.saveSettings = saveSettings;
        environment.retranslateMainWindow = [this, &window] {
            window.retranslate();
            if (translateMenus)
                translateMenus();
        };
        return environment;
    }

    WindowHostList hostList;
    ImageListPictures pictures;
    MenuCommands commands;
    DialogCommands dialogs;
    HostsFileCommands hostsFiles;
    HelpCommands help;
    std::function<void()> saveSettings;
    std::function<void()> translateMenus;
    std::unique_ptr<MainMenus> menus;
};

MenuWiring::MenuWiring(Context context, MainWindow& window, std::function<void()> saveSettings)
    : m_context(std::move(context)), m_window(window),
      m_parts(std::make_unique<Parts>(m_context, window, std::move(saveSettings)))
{
    Parts& parts = *m_parts;
    parts.commands.setListSeam(&window.listSeam());
    parts.hostsFiles.setListSeam(&window.listSeam());
    parts.translateMenus = [this] {
        retranslate();
    };

    const auto chooseHostsFile = [this] {
        HostsFileWindow chooser(m_context.commands.services, m_context.dialogs.settings,
                                m_parts->hostsFiles.folder(), m_context.commands.inventory.currentHostsFile,
                                m_parts->saveSettings, &m_window);
        chooser.setScanNetwork(m_context.openScanner);
        return chooser.choose();
    };
    DialogCommands& dialogs = parts.dialogs;
    MainMenus::Commands commands;
    // Every change of the tables made here is a step of Edit › Undo; another file ends the history.
    HostsUndo& undo = parts.commands.undoHistory();
    const auto otherFile = [this, &undo](const std::function<void()>& load) {
        const QString before = m_context.commands.inventory.currentHostsFile;
        load();
        if (m_context.commands.inventory.currentHostsFile != before)
            undo.clear();
    };
    commands.newHostsFile = [&parts, otherFile] {
        otherFile([&parts] { parts.hostsFiles.newHostsFile(); });
    };
    commands.openHostsFile = [&parts, chooseHostsFile, otherFile] {
        otherFile([&parts, chooseHostsFile] { parts.hostsFiles.chooseNewHostsFile(chooseHostsFile); });
    };
    commands.importHostsFile = [&parts, &undo] {
        const HostsUndo::Step step(undo);
        parts.hostsFiles.importHostsFile();
    };
    // The history opens with the run's start, after the menus are made: asked for each time.
    commands.exportHistory = [this, &window] {
        HistoryRecorder* history = m_context.dialogs.history ? m_context.dialogs.history() : nullptr;
        Services& services = m_context.commands.services;
        if (!history)
            return;
        const QModelIndex item = currentHostItem(window);
        QString host;
        if (item.isValid()) {
            const QString name =
                m_context.commands.inventory.hostTable.at(item.data(HostListModel::HostIndexRole).toInt())
                    .hostName;
            if (services.prompts.askYesNo(
                    services.lang.text(TextId::HistoryExportTitle, QStringLiteral("Export history")),
                    services.lang
                        .text(TextId::HistoryExportOnlyHost,
                              QStringLiteral("Export only the history of %1? (No: of all hosts)"))
                        .arg(name),
                    true))
                host = name;
        }
        exportHistory(services, history->store(), host);
    };
    commands.newHost = [&dialogs, &undo] {
        const HostsUndo::Step step(undo);
        dialogs.openNewHostDialog();
    };
    commands.hostProperties = [&dialogs, &window, &undo] {
        const QModelIndex item = currentHostItem(window);
        const HostsUndo::Step step(undo);
        if (item.isValid())
            dialogs.openHostPropertiesDialog(item.data(HostListModel::HostIndexRole).toInt(),
                                             item.data().toString());
    };
    commands.find = [&dialogs, &parts] {
        dialogs.openFind(parts.hostList);
    };
    commands.editGroups = [&dialogs, &undo] {
        const HostsUndo::Step step(undo);
        dialogs.openEditGroups();
    };
    commands.timerForHosts = [&dialogs, &window, &undo] {
        const QModelIndex item = currentHostItem(window);
        const HostsUndo::Step step(undo);
        dialogs.openTimerForHosts(window.hostList().selectedHostIndexes(),
                                  item.isValid() ? item.data(HostListModel::HostIndexRole).toInt() : -1);
    };
    commands.timerForGroups = [&dialogs, &window, &undo] {
        const HostsUndo::Step step(undo);
        dialogs.openTimerForGroups(window.groupList().selectedEntries());
    };
    commands.options = [&dialogs] {
        dialogs.openOptions();
    };
    commands.help = [&parts] {
        parts.help.openHelp();
    };
    commands.changeHistory = [&parts] {
        parts.help.openChangeHistory();
    };
    commands.about = [&dialogs] {
        dialogs.openAbout();
    };
    parts.menus = std::make_unique<MainMenus>(
        MainMenus::Context{m_context.commands.services, m_context.commands.inventory}, parts.commands,
        commands, &window);
    MainMenus& menus = *parts.menus;

    // File and Edit go before the window's own View menu, Help last.
    QMenuBar* bar = window.menuBar();
    menus.addTo(bar, bar->actions().value(0));
    window.addToolBar(Qt::TopToolBarArea, menus.commandToolBar());

    QAction* about = menus.helpMenu()->findChild<QAction*>(QStringLiteral("mnuAbout"));
    m_update = new QAction(QStringLiteral("&Check for new Version"), menus.helpMenu());
    m_update->setObjectName(QStringLiteral("mnuHelpUpdate"));
    menus.helpMenu()->insertAction(about, m_update);
    menus.helpMenu()->insertSeparator(about);
    QObject::connect(m_update, &QAction::triggered, &menus,
                     [this] { m_context.updateCheck.checkFromMenu(); });

    addShutdown();
    m_tools = new QMenu(QStringLiteral("&Tools"), &window);
    m_tools->setObjectName(QStringLiteral("mnuTools"));
    bar->insertMenu(menus.helpMenu()->menuAction(), m_tools);
    fillToolsMenu();

    // MainMenus is the connections' context, so none outlives the commands it calls.
    QObject::connect(&window, &MainWindow::editMenuRequested, &menus,
                     [&menus](const QPoint& position) { menus.openEditMenu(position); });
    QObject::connect(&window, &MainWindow::groupMenuRequested, &menus,
                     [&menus](const QPoint& position) { menus.openGroupMenu(position); });
    QObject::connect(&window, &MainWindow::openPropertiesRequested, &menus, commands.hostProperties);
    QObject::connect(&window.hostListView(), &HostListView::selectionChanged, &menus,
                     [this] { updateEnabled(); });
    QObject::connect(&window.groupList(), &GroupListWidget::groupSelectionChanged, &menus,
                     [this] { updateEnabled(); });
    QObject::connect(&window.groupList(), &GroupListWidget::hostsDropped, &menus,
                     [&parts](const QList<qint32>& hosts, const QString& group) {
                         parts.commands.moveHostsToGroup(hosts, group);
                     });
    updateEnabled();
}

MenuWiring::~MenuWiring()
{
    // A plug-in may still answer while the program ends; the window is gone by then.
    m_context.shutdown.setProgressHook({});
    m_context.shutdown.setFailureHook({});
}

void MenuWiring::setWebAccess(WebAccess* webAccess)
{
    m_parts->dialogs.setWebAccess(webAccess);
}

MainMenus& MenuWiring::menus()
{
    return *m_parts->menus;
}

void MenuWiring::addShutdown()
{
    // The plug-in works beside the event loop: its steps in the status bar, a failure in a message
    // that does not hold up the window.
    m_context.shutdown.setProgressHook([this](const QString& host, const QString& text, bool finished) {
        if (finished)
            m_powerProgress.remove(host);
        else
            m_powerProgress.insert(host, text);
        // The hosts still being worked on first, then the one that just ended.
        QStringList shown;
        for (auto it = m_powerProgress.cbegin(); it != m_powerProgress.cend(); ++it)
            shown.append(it.key() + QStringLiteral(": ") + it.value());
        if (finished)
            shown.append(text.contains(host) ? text : host + QStringLiteral(": ") + text);
        m_window.setStatusPanelText(1, shown.join(QStringLiteral("  ·  ")));
    });
    m_context.shutdown.setFailureHook([this](const QString& title, const QString& text) {
        auto* box = new QMessageBox(QMessageBox::Warning, title, text, QMessageBox::Ok, &m_window);
        box->setObjectName(QStringLiteral("powerFailure"));
        box->setTextFormat(Qt::PlainText);
        box->setAttribute(Qt::WA_DeleteOnClose);
        // Not modal: the user goes on working while other hosts are still being shut down.
        box->setWindowModality(Qt::NonModal);
        box->show();
    });
    MainMenus& menus = *m_parts->menus;
    QMenu* edit = menus.editMenu();
    // Right after "Wake Up", as its counterpart.
    const QList<QAction*> actions = edit->actions();
    QAction* wake = edit->findChild<QAction*>(QStringLiteral("mnuEditWake"));
    const qsizetype at = actions.indexOf(wake);
    m_shutdown = new QAction(QStringLiteral("Shutdown"), edit);
    m_shutdown->setObjectName(QStringLiteral("mnuEditShutdown"));
    edit->insertAction(actions.value(at + 1), m_shutdown);
    const auto shutDownSelection = [this] {
        m_context.shutdown.shutdownSelectedHosts(m_window.hostList().selectedHostIndexes(), false);
    };
    QObject::connect(m_shutdown, &QAction::triggered, m_parts->menus.get(), shutDownSelection);

    // The toolbar's counterpart, last, after "Wake Host(s)".
    QToolBar* toolBar = menus.commandToolBar();
    m_shutdownButton =
        toolBar->addAction(commandIcon(QStringLiteral("shut_down")), QStringLiteral("Shut down"));
    m_shutdownButton->setObjectName(QStringLiteral("McToolBar1_shut_down"));
    QObject::connect(m_shutdownButton, &QAction::triggered, m_parts->menus.get(), [this, shutDownSelection] {
        m_context.commands.services.log.debug(QStringLiteral("frmWake::McToolBar1_Click() vButton_Index = ") +
                                              m_shutdownButton->text());
        shutDownSelection();
    });

    QMenu* group = menus.groupMenu();
    QAction* groupWake = group->findChild<QAction*>(QStringLiteral("mnuPopGroupWake"));
    const QList<QAction*> groupActions = group->actions();
    m_groupShutdown = new QAction(QStringLiteral("Shutdown Group"), group);
    m_groupShutdown->setObjectName(QStringLiteral("mnuPopGroupShutdown"));
    group->insertAction(groupActions.value(groupActions.indexOf(groupWake) + 1), m_groupShutdown);
    QObject::connect(m_groupShutdown, &QAction::triggered, m_parts->menus.get(), [this] {
        const QStringList entries = m_window.groupList().selectedEntries();
        if (!entries.isEmpty())
            m_context.shutdown.shutDownSelectedGroups(entries);
    });
    addRestartCycle();
    showShutdown(m_context.dialogs.flags.shutdownAvailable);
    addPowerActions();
}

void MenuWiring::addRestartCycle()
{
    QMenu* edit = m_parts->menus->editMenu();
    const QList<QAction*> actions = edit->actions();
    m_restartCycle = new QAction(QStringLiteral("Restart (shut down and wake)"), edit);
    m_restartCycle->setObjectName(QStringLiteral("mnuEditRestartCycle"));
    edit->insertAction(actions.value(actions.indexOf(m_shutdown) + 1), m_restartCycle);
    QObject::connect(m_restartCycle, &QAction::triggered, m_parts->menus.get(), [this] {
        // The selection is fetched once before the loop, so changing it while the restarts begin
        // does not alter which hosts are handled. Each host gets a cycle of its own.
        for (const qint32 index : m_window.hostList().selectedHostIndexes())
            restartHost(index);
    });
}

void MenuWiring::restartHost(qint32 hostIndex)
{
    RebootCycle::Steps steps;
    steps.shutDown = [this](qint32 index, std::function<void(bool)> done) {
        m_context.shutdown.startShutdown(
            index, false, [done = std::move(done)](bool succeeded, const QString&) { done(succeeded); });
    };
    steps.wake = [this](qint32 index) {
        return m_context.commands.wake.wakeHost(index, true);
    };
    auto* cycle = new RebootCycle(
        m_context.commands.services, m_context.commands.inventory, m_context.dialogs.status, std::move(steps),
        RebootCycle::timeOutsFor(m_context.dialogs.settings.zuvoTimeout), m_parts->menus.get());
    const QString name = m_context.commands.inventory.hostTable.at(hostIndex).hostName;
    QObject::connect(cycle, &RebootCycle::phaseChanged, cycle,
                     [this, name](qint32, RebootCycle::Phase phase) {
                         m_window.setStatusPanelText(
                             1, QStringLiteral("Restart of %1: %2").arg(name, RebootCycle::phaseText(phase)));
                     });
    QObject::connect(cycle, &RebootCycle::finished, cycle, &QObject::deleteLater);
    if (!cycle->start(hostIndex))
        cycle->deleteLater();
}

// Reboot and Suspend are left out because they also depend on the plug-in; showPowerActions()
// handles them. The four actions here must already exist.
void MenuWiring::showShutdown(bool available)
{
    m_shutdown->setVisible(available);
    m_shutdownButton->setVisible(available);
    m_groupShutdown->setVisible(available);
    m_restartCycle->setVisible(available);
}

void MenuWiring::addPowerActions()
{
    QMenu* edit = m_parts->menus->editMenu();
    const QList<QAction*> actions = edit->actions();
    // Taken before the new actions are inserted: the entry now following Shutdown, which is
    // Restart when called from addShutdown().
    QAction* next = actions.value(actions.indexOf(m_shutdown) + 1);
    m_reboot = new QAction(QStringLiteral("Reboot"), edit);
    m_reboot->setObjectName(QStringLiteral("mnuEditReboot"));
    m_suspend = new QAction(QStringLiteral("Suspend"), edit);
    m_suspend->setObjectName(QStringLiteral("mnuEditSuspend"));
    edit->insertActions(next, {m_reboot, m_suspend});
    for (const auto& [action, power] : {std::pair{m_reboot, ShutdownDispatch::PowerAction::Reboot},
                                        std::pair{m_suspend, ShutdownDispatch::PowerAction::Suspend}}) {
        // The power action is captured by value, so each menu entry keeps its own.
        QObject::connect(action, &QAction::triggered, m_parts->menus.get(), [this, power] {
            m_context.shutdown.powerSelectedHosts(m_window.hostList().selectedHostIndexes(), power, false);
        });
    }
    // The shutdown plug-in may be changed in the options at any time.
    QObject::connect(edit, &QMenu::aboutToShow, m_parts->menus.get(), [this] { showPowerActions(); });
    showPowerActions();
}

void MenuWiring::showPowerActions()
{
    // The plug-in is asked only when shutdown is available at all. Both entries appear or
    // disappear together.
    const bool offered =
        m_context.dialogs.flags.shutdownAvailable && m_context.shutdown.offersRebootAndSuspend();
    m_reboot->setVisible(offered);
    m_suspend->setVisible(offered);
}

// Rebuilds the menu from scratch; clear() deletes the old actions together with their connections.
// It has to run again when the tool list changes, because the actions remember positions and not
// the tools themselves.
void MenuWiring::fillToolsMenu()
{
    m_tools->clear();
    const QList<ExternalTool>& tools = m_context.dialogs.tools.entries();
    for (qsizetype index = 0; index < tools.size(); ++index) {
        if (tools.at(index).toolName.isEmpty())
            continue;
        QAction* action = m_tools->addAction(tools.at(index).toolName);
        // The index counts unnamed entries too: with "A", an empty name and "B", the second menu
        // entry passes 2. Counting only the visible entries would start the wrong tool.
        QObject::connect(action, &QAction::triggered, m_parts->menus.get(), [this, index] {
            m_context.externalTools.executeExternalTool(static_cast<qint16>(index),
                                                        m_window.hostList().selectedHostIndexes());
        });
    }
    // Without a named tool the whole menu is hidden, and it comes back when a later fill finds
    // one.
    m_tools->menuAction()->setVisible(!m_tools->isEmpty());
    // New actions start out enabled, so the current selection has to be applied to them.
    updateEnabled();
}

void MenuWiring::retranslate()
{
    m_parts->menus->retranslate();
    const Language& lang = m_context.dialogs.language;
    if (!m_context.dialogs.flags.failSafeMode)
        m_qtTexts.apply(lang);
    if (lang.languageLoadFailed())
        return;
    m_update->setText(lang.text(TextId::CheckForUpdate, QStringLiteral("Check for update")));
    m_shutdown->setText(lang.text(TextId::ShutDown, QStringLiteral("Shut down")));
    m_shutdownButton->setText(lang.text(TextId::ShutDown, QStringLiteral("Shut down")));
    m_groupShutdown->setText(lang.text(TextId::ShutDown, QStringLiteral("Shut down")));
    m_restartCycle->setText(lang.text(TextId::RestartCycle, QStringLiteral("Restart (shut down and wake)")));
    m_tools->setTitle(lang.text(TextId::Tools, QStringLiteral("Tools")));
}

// Repeats steps the constructor already took, this time with the language, flags and tool list as
// they stand at the call. It can be called more than once, since the texts and visibility are
// simply set again and the tools menu is cleared before it is filled.
void MenuWiring::applyStartupState()
{
    retranslate();
    showShutdown(m_context.dialogs.flags.shutdownAvailable);
    showPowerActions();
    fillToolsMenu();
}

// Runs after selection changes and after the tools menu is filled. It changes only whether actions
// can be clicked, not whether they are shown.
void MenuWiring::updateEnabled()
{
    m_parts->menus->updateEnabled();
    const bool hosts = !m_parts->commands.selection().isEmpty();
    // The null test allows a call before all the actions have been created.
    for (QAction* action : {m_shutdown, m_shutdownButton, m_restartCycle, m_reboot, m_suspend}) {
        if (action)
            action->setEnabled(hosts);
    }
    // The group entry depends on the selected groups and not on the selected hosts, so it can be
    // active while the others are greyed out.
    if (m_groupShutdown)
        m_groupShutdown->setEnabled(!m_parts->commands.groupSelection().isEmpty());
    // External tools are given the selected hosts, so without a selection they are disabled too.
    if (m_tools)
        for (QAction* action : m_tools->actions())
            action->setEnabled(hosts);
}
