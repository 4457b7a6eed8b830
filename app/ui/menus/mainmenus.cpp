#include "ui/menus/mainmenus.h"

#include "core/hostinventory.h"
#include "core/logwriter.h"
#include "core/services.h"
#include "core/userprompts.h"
#include "lang/language.h"
#include "ui/artwork/artwork.h"
#include "ui/menus/menucommands.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QToolBar>

namespace {
// Group names are shown as they are: a "&" in a name is not a mnemonic.
QString menuText(const QString& name)
{
    // QString::replace changes the string it is called on, so the const name is copied first. Qt
    // draws "&&" as a single "&": "R&D" becomes "R&&D" and shows as "R&D".
    QString text = name;
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}
} // namespace

// The build methods read m_dialogs, because the parameter has been moved from. The commands, the
// services and the inventory are held by reference and must outlive this object.
MainMenus::MainMenus(Context context, MenuCommands& commands, Commands dialogs, QWidget* window)
    : QObject(window), m_context(context), m_commands(commands), m_dialogs(std::move(dialogs)),
      m_window(window), m_file(new QMenu(QStringLiteral("&File"), window)),
      m_edit(new QMenu(QStringLiteral("&Edit"), window)), m_help(new QMenu(QStringLiteral("&Help"), window)),
      m_group(new QMenu(window)), m_setGroup(new QMenu(QStringLiteral("Set Group"), window)),
      m_addToGroup(new QMenu(QStringLiteral("Add To Group"), window)),
      m_toolBar(new QToolBar(QStringLiteral("Commands"), window))
{
    m_file->setObjectName(QStringLiteral("mnuFile"));
    m_edit->setObjectName(QStringLiteral("mnuEdit"));
    m_help->setObjectName(QStringLiteral("mnuHelp"));
    m_group->setObjectName(QStringLiteral("mnuPopGroup"));
    m_setGroup->setObjectName(QStringLiteral("mnuEditSetGroup"));
    m_addToGroup->setObjectName(QStringLiteral("mnuEditAddToGroup"));
    m_toolBar->setObjectName(QStringLiteral("McToolBar1"));
    buildFileMenu();
    buildEditMenu();
    buildHelpMenu();
    buildGroupMenu();
    buildToolBar();
    // The Edit menu needs no connection to updateEnabled of its own: initEditMenu rebuilds the
    // group submenus and then calls it.
    connect(m_edit, &QMenu::aboutToShow, this, &MainMenus::initEditMenu);
    connect(m_file, &QMenu::aboutToShow, this, &MainMenus::updateEnabled);
    connect(m_group, &QMenu::aboutToShow, this, &MainMenus::updateEnabled);
    // Comes after the build methods because it ends in updateEnabled, which walks the lists they
    // fill. It also gives the toolbar buttons their first enabled state.
    initEditMenu();
}

MainMenus::~MainMenus()
{
    m_commands.undoHistory().setChangedHook({});
}

// Help is appended whatever `before` is, so a bar that holds only View, passed as `before`, ends
// up as File, Edit, View, Help. With a null `before`, insertMenu appends too, and the three follow
// what is there.
void MainMenus::addTo(QMenuBar* bar, QAction* before)
{
    bar->insertMenu(before, m_file);
    bar->insertMenu(before, m_edit);
    bar->addMenu(m_help);
}

// An empty `run` gives no entry and a null result, so callers that keep the pointer in a list have
// to drop nulls. The lambda holds its own copy of `run`, which therefore may be a temporary.
QAction* MainMenus::add(QMenu* menu, const char* name, const QString& text, const std::function<void()>& run,
                        const QKeySequence& shortcut)
{
    if (!run)
        return nullptr;
    auto* action = menu->addAction(text);
    action->setObjectName(QLatin1String(name));
    action->setShortcut(shortcut);
    connect(action, &QAction::triggered, this, [run] { run(); });
    return action;
}

// `run` only decides whether the entry exists; it is not what gets called. The trigger stores
// `command`, and runPending picks the member of m_dialogs for it, so the two arguments must belong
// to the same dialog.
QAction* MainMenus::addPending(QMenu* menu, const char* name, const QString& text, Pending command,
                               const std::function<void()>& run)
{
    if (!run)
        return nullptr;
    auto* action = menu->addAction(text);
    action->setObjectName(QLatin1String(name));
    connect(action, &QAction::triggered, this, [this, command] { postPending(command); });
    return action;
}

void MainMenus::postPending(Pending command)
{
    // The dialog opens once the menu has gone: from openEditMenu, or from the event loop.
    m_pending = command;
    // A zero delay runs the lambda once control is back in the event loop. If openEditMenu has
    // taken the command by then, runPending finds NoCommand and does nothing.
    QTimer::singleShot(0, this, [this] { runPending(); });
}

int MainMenus::runPending()
{
    const int command = m_pending;
    // Cleared before the dialog runs: a modal dialog spins its own event loop, in which the timer
    // from postPending can fire. With the command still set, that would open the same dialog a
    // second time.
    m_pending = NoCommand;
    const auto run = [](const std::function<void()>& f) {
        if (f)
            f();
    };
    switch (command) {
    case TimerDialog:
        run(m_dialogs.timerForHosts);
        return command;
    case GroupsDialog:
        run(m_dialogs.editGroups);
        return command;
    case OptionsDialog:
        run(m_dialogs.options);
        return command;
    case HostProperties:
        run(m_dialogs.hostProperties);
        return command;
    // Idle and NoCommand both end here, so closing the menu without choosing a dialog reports
    // NoCommand.
    default:
        return NoCommand;
    }
}

void MainMenus::buildFileMenu()
{
    add(m_file, "mnuFileNew", QStringLiteral("&New Hosts File"), m_dialogs.newHostsFile);
    add(m_file, "mnuFileOpen", QStringLiteral("&Open File Assistent..."), m_dialogs.openHostsFile,
        QKeySequence::Open);
    add(m_file, "mnuFileImport", QStringLiteral("&Import Hosts File..."), m_dialogs.importHostsFile,
        QKeySequence(Qt::CTRL | Qt::Key_I));
    m_file->addSeparator();
    m_needFile << add(m_file, "mnuFileSaveMP", QStringLiteral("Save as *.MP"),
                      [this] { m_commands.saveAsMp(); })
               << add(
                      m_file, "mnuFileSaveXML", QStringLiteral("Save as *.XML"),
                      [this] { m_commands.saveAsXml(); }, QKeySequence::SaveAs);
    add(m_file, "mnuFileExportHistory", QStringLiteral("Export &history..."), m_dialogs.exportHistory);
    m_file->addSeparator();
    add(
        m_file, "mnuFileExit", QStringLiteral("&Exit"), [this] { m_commands.exitProgram(); },
        QKeySequence(Qt::CTRL | Qt::Key_Q));
}

void MainMenus::buildEditMenu()
{
    m_undo = add(
        m_edit, "mnuEditUndo", QStringLiteral("&Undo"), [this] { m_commands.undoLastChange(); },
        QKeySequence::Undo);
    m_commands.undoHistory().setChangedHook([this] { updateEnabled(); });
    m_edit->addSeparator();
    add(m_edit, "mnuEditNew", QStringLiteral("&New Host"),
        m_dialogs.newHost ? std::function<void()>([this] {
            m_context.services.log.debug(QStringLiteral("frmWake::mnuEditNew_Click()"));
            m_dialogs.newHost();
        })
                          : std::function<void()>(),
        QKeySequence::New);
    m_needHosts << add(
        m_edit, "mnuEditDel", QStringLiteral("&Delete Host"), [this] { m_commands.deleteSelectedHosts(); },
        QKeySequence::Delete);
    m_needHosts << addPending(m_edit, "mnuEditHost", QStringLiteral("&Edit Host"), HostProperties,
                              m_dialogs.hostProperties);
    m_edit->addSeparator();
    m_needHosts << add(
                       m_edit, "mnuEditCopy", QStringLiteral("Copy Host"),
                       [this] { m_commands.copySelectedHosts(); }, QKeySequence::Copy)
                << add(
                       m_edit, "mnuEditCut", QStringLiteral("Cut Host"),
                       [this] { m_commands.cutSelectedHosts(); }, QKeySequence::Cut);
    m_paste = add(
        m_edit, "mnuEditPaste", QStringLiteral("Paste Hosts"), [this] { m_commands.pasteHosts(); },
        QKeySequence::Paste);
    m_edit->addSeparator();
    addPending(m_edit, "mnuEditGroups", QStringLiteral("Edit G&roups"), GroupsDialog, m_dialogs.editGroups);
    m_needHosts << m_edit->addMenu(m_setGroup) << m_edit->addMenu(m_addToGroup);
    m_edit->addSeparator();
    m_needHosts << addPending(m_edit, "mnuEditGroupWake", QStringLiteral("Wake on Alarm"), TimerDialog,
                              m_dialogs.timerForHosts)
                << add(m_edit, "mnuEditGroupWakeDisable", QStringLiteral("Disable Wake on Alarm"),
                       [this] { m_commands.disableTimersOfSelection(); });
    m_edit->addSeparator();
    m_needHosts << add(m_edit, "mnuEditWake", QStringLiteral("Wake Up"),
                       [this] { m_commands.wakeSelection(); });
    m_edit->addSeparator();
    add(m_edit, "mnuEditFind", QStringLiteral("&Find Host"),
        m_dialogs.find ? std::function<void()>([this] {
            m_context.services.log.debug(QStringLiteral("frmWake::mnuEditFind_Click()"));
            m_dialogs.find();
        })
                       : std::function<void()>(),
        // Ctrl+F belongs to the main window's search box.
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F));
    m_edit->addSeparator();
    addPending(m_edit, "mnuEditOptions", QStringLiteral("Program &Options"), OptionsDialog,
               m_dialogs.options);
    m_needHosts.removeAll(nullptr);
}

void MainMenus::buildHelpMenu()
{
    add(m_help, "mnuHelpHelp", QStringLiteral("&Help"), m_dialogs.help, QKeySequence::HelpContents);
    add(m_help, "mnuHelpChangeHistory", QStringLiteral("&Change History"), m_dialogs.changeHistory);
    m_help->addSeparator();
    add(m_help, "mnuAbout", QStringLiteral("&About"), m_dialogs.about);
}

void MainMenus::buildGroupMenu()
{
    m_needGroups << add(m_group, "mnuPopGroupWake", QStringLiteral("Wake Group"),
                        [this] { m_commands.wakeSelectedGroups(); });
    m_group->addSeparator();
    // Unlike the Edit menu's entry for the same dialog, this one calls editGroups directly on the
    // trigger and leaves m_pending alone.
    add(m_group, "mnuPopGroupEdit", QStringLiteral("Edit Groups"),
        m_dialogs.editGroups ? std::function<void()>([this] {
            m_context.services.log.debug(QStringLiteral("frmWake::mnuPopGroupEdit_Click()"));
            m_dialogs.editGroups();
        })
                             : std::function<void()>());
    m_group->addSeparator();
    m_needGroups << add(m_group, "mnuPopGroupTimer", QStringLiteral("Set Timer"), m_dialogs.timerForGroups)
                 << add(m_group, "mnuPopGroupDisableTimer", QStringLiteral("Disable Timer"),
                        [this] { m_commands.disableTimersOfSelectedGroups(); });
    m_needGroups.removeAll(nullptr);
}

void MainMenus::buildToolBar()
{
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_toolBar->setMovable(false);
    m_toolBar->setIconSize(QSize(32, 32));
    const auto button = [this](const char* icon, const QString& text, const std::function<void()>& run) {
        // Both returns need the same type for the lambda's return type to be deduced, hence the
        // cast of the null pointer.
        if (!run)
            return static_cast<QAction*>(nullptr);
        QAction* action = m_toolBar->addAction(commandIcon(QLatin1String(icon)), text);
        action->setObjectName(QStringLiteral("McToolBar1_") + QLatin1String(icon));
        // `text` is captured as built, so the log shows the same button name whatever caption
        // retranslate has set since.
        connect(action, &QAction::triggered, this, [this, run, text] {
            m_context.services.log.debug(QStringLiteral("frmWake::McToolBar1_Click() vButton_Index = ") +
                                         text);
            run();
        });
        return action;
    };
    button("new_host", QStringLiteral("New Host"), m_dialogs.newHost);
    m_needHosts << button("delete_host", QStringLiteral("Delete Host"), [this] {
        m_commands.deleteSelectedHosts();
    }) << button("host_properties", QStringLiteral("Host Properties"), m_dialogs.hostProperties);
    button("find_host", QStringLiteral("Find Host"), m_dialogs.find);
    button("open_file", QStringLiteral("Open File"), m_dialogs.openHostsFile);
    button("import_file", QStringLiteral("Import File"), m_dialogs.importHostsFile);
    m_needHosts << button("wake_host", QStringLiteral("Wake Host(s)"),
                          [this] { m_commands.wakeSelection(); });
    // The toolbar appends to the list buildEditMenu has already cleaned, and the Host Properties
    // button may be null.
    m_needHosts.removeAll(nullptr);
}

void MainMenus::initEditMenu()
{
    m_context.services.log.debug(QStringLiteral("frmWake::fInitEditMenu()"));
    // Runs as a slot of aboutToShow, and Qt does not support exceptions passing through its signal
    // code. After a failure the submenus may be partly filled and updateEnabled may not have run.
    try {
        // Only NoCommand is replaced, so a dialog already chosen but not yet opened survives a
        // rebuild of the menu.
        if (m_pending == NoCommand)
            m_pending = Idle;
        // clear deletes the actions the submenu owns, and their connections with them. The new
        // ones capture table indexes that are current for this opening.
        m_setGroup->clear();
        m_addToGroup->clear();
        QAction* none =
            m_setGroup->addAction(m_context.services.lang.text(TextId::NoGroup, QStringLiteral("None")));
        none->setObjectName(QStringLiteral("mnuEditSetGroupItem_0"));
        connect(none, &QAction::triggered, this, [this] { m_commands.setGroupOfSelection(0); });
        const GroupTable& groups = m_context.inventory.groupTable;
        bool any = false;
        for (int j = 0; j < groups.size(); ++j) {
            const QString name = groups.at(j).groupName;
            // An unnamed group is skipped, but j still counts it, so the numbers stay table
            // positions. With "A", "" and "C", choosing "C" sets group 3 or adds to group 2.
            if (name.isEmpty())
                continue;
            any = true;
            // Set Group counts from 1 because 0 stands for no group, while Add To Group takes the
            // table index itself.
            connect(m_setGroup->addAction(menuText(name)), &QAction::triggered, this,
                    [this, j] { m_commands.setGroupOfSelection(j + 1); });
            connect(m_addToGroup->addAction(menuText(name)), &QAction::triggered, this,
                    [this, j] { m_commands.addSelectionToGroup(j); });
        }
        // "None" does not count: with no named group both submenus are hidden.
        m_setGroup->menuAction()->setVisible(any);
        m_addToGroup->menuAction()->setVisible(any);
        updateEnabled();
    } catch (...) {
        m_context.services.log.error(QStringLiteral("frmWake::fInitEditMenu() - Exits with error"));
    }
}

int MainMenus::openEditMenu(const QPoint& globalPos)
{
    m_context.services.log.debug(
        QStringLiteral("frmWake::fOpenEditMenu() X = %1; Y = %2").arg(globalPos.x()).arg(globalPos.y()));
    // Drops any leftover command, so that the result tells only of this opening. exec blocks until
    // the menu has closed and emits aboutToShow first, which refreshes the entries. Choosing
    // Options stores 3, and runPending then opens that dialog and returns 3.
    m_pending = Idle;
    m_edit->exec(globalPos);
    return runPending();
}

void MainMenus::openGroupMenu(const QPoint& globalPos)
{
    m_group->exec(globalPos);
}

void MainMenus::updateEnabled()
{
    const bool hosts = !m_commands.selection().isEmpty();
    for (QAction* action : std::as_const(m_needHosts))
        action->setEnabled(hosts);
    const bool groups = !m_commands.groupSelection().isEmpty();
    for (QAction* action : std::as_const(m_needGroups))
        action->setEnabled(groups);
    const QString current = m_context.inventory.currentHostsFile;
    const bool file = !current.isEmpty() && !QFileInfo(current).suffix().isEmpty();
    for (QAction* action : std::as_const(m_needFile))
        action->setEnabled(file);
    m_undo->setEnabled(m_commands.undoHistory().canUndo());
    if (m_paste)
        m_paste->setEnabled(
            m_context.services.prompts.clipboardText().startsWith(QLatin1String("#Dornquill Hosts")));
}

void MainMenus::retranslate()
{
    const Language& lang = m_context.services.lang;
    if (lang.languageLoadFailed())
        return;
    const auto set = [this, &lang](const char* name, TextId id, const QString& fallback) {
        for (QAction* action : m_window->findChildren<QAction*>(QLatin1String(name))) {
            if (action->parent() == m_file || action->parent() == m_edit || action->parent() == m_help ||
                action->parent() == m_group || action->parent() == m_toolBar)
                action->setText(lang.text(id, fallback));
        }
    };
    m_file->setTitle(lang.text(TextId::FileMenu, QStringLiteral("File")));
    set("mnuFileExit", TextId::Exit, QStringLiteral("Exit"));
    set("mnuFileNew", TextId::NewFileMenu, QStringLiteral("New file..."));
    set("mnuFileOpen", TextId::OpenFileMenu, QStringLiteral("Open file..."));
    set("mnuFileImport", TextId::ImportFileMenu, QStringLiteral("Import file..."));
    set("mnuFileSaveMP", TextId::SaveAsMp, QStringLiteral("Save as MP file"));
    set("mnuFileSaveXML", TextId::SaveAsXml, QStringLiteral("Save as XML file"));
    set("mnuFileExportHistory", TextId::HistoryExportMenu, QStringLiteral("Export &history..."));
    m_edit->setTitle(lang.text(TextId::EditMenu, QStringLiteral("Edit")));
    set("mnuEditUndo", TextId::Undo, QStringLiteral("Undo"));
    set("mnuEditDel", TextId::Delete, QStringLiteral("Delete"));
    set("mnuEditFind", TextId::FindMenu, QStringLiteral("Find..."));
    set("mnuEditGroupWake", TextId::SetTimerMenu, QStringLiteral("Wake"));
    set("mnuEditGroupWakeDisable", TextId::DisableTimer, QStringLiteral("Disable timer"));
    set("mnuEditHost", TextId::EditEllipsis, QStringLiteral("Edit..."));
    set("mnuEditNew", TextId::NewMenu, QStringLiteral("New..."));
    set("mnuEditOptions", TextId::SettingsMenu, QStringLiteral("Settings..."));
    set("mnuEditGroups", TextId::EditGroupsMenu, QStringLiteral("Edit Groups"));
    m_addToGroup->setTitle(lang.text(TextId::AddToGroup, QStringLiteral("Add to Group")));
    m_setGroup->setTitle(lang.text(TextId::SetGroup, QStringLiteral("Set Group")));
    set("mnuEditCopy", TextId::Copy, QStringLiteral("Copy"));
    set("mnuEditCut", TextId::Cut, QStringLiteral("Cut"));
    set("mnuEditPaste", TextId::Paste, QStringLiteral("Paste"));
    set("mnuEditWake", TextId::WakeUp, QStringLiteral("Wake up"));
    set("mnuPopGroupDisableTimer", TextId::DisableTimer, QStringLiteral("Disable Timer"));
    set("mnuPopGroupTimer", TextId::SetTimerMenu, QStringLiteral("Timer"));
    set("mnuPopGroupEdit", TextId::EditGroups, QStringLiteral("Edit Groups"));
    set("mnuPopGroupWake", TextId::WakeGroups, QStringLiteral("Wake Group(s)"));
    m_help->setTitle(lang.text(TextId::Help, QStringLiteral("Help")));
    set("mnuHelpHelp", TextId::Help, QStringLiteral("Help"));
    set("mnuHelpChangeHistory", TextId::ChangeHistory, QStringLiteral("Change History"));
    set("mnuAbout", TextId::About, QStringLiteral("About"));
    set("McToolBar1_new_host", TextId::NewHostMenu, QStringLiteral("New host"));
    set("McToolBar1_delete_host", TextId::DeleteHost, QStringLiteral("Delete host"));
    set("McToolBar1_host_properties", TextId::Properties, QStringLiteral("Properties"));
    set("McToolBar1_find_host", TextId::FindHostMenu, QStringLiteral("Find host"));
    set("McToolBar1_open_file", TextId::OpenFile, QStringLiteral("Open file"));
    set("McToolBar1_import_file", TextId::ImportFileTitle, QStringLiteral("Import file"));
    set("McToolBar1_wake_host", TextId::WakeHost, QStringLiteral("Wake host"));
}
