#pragma once

#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QPoint>

#include <functional>

class MenuCommands;
class QAction;
class QMenu;
class QMenuBar;
class QToolBar;
class QWidget;
struct HostInventory;
struct Services;

// The main window's menus and command toolbar: File, Edit (also the host
// list's context menu), Help, the group list's menu, and the toolbar with
// icon above caption. An entry whose command is not set is left out, so a
// later part of the program adds its entry by setting its command.
class MainMenus : public QObject
{
    Q_OBJECT
public:
    // What the menus read: the texts, the log, the clipboard and the tables they list.
    struct Context
    {
        Services& services;
        const HostInventory& inventory;
    };

    // Commands that open windows or live elsewhere; unset ones have no entry.
    struct Commands
    {
        std::function<void()> newHostsFile;
        std::function<void()> openHostsFile;
        std::function<void()> importHostsFile;
        std::function<void()> exportHistory; // unset where the run keeps no history
        std::function<void()> newHost;
        std::function<void()> hostProperties; // of the host list's current item
        std::function<void()> find;
        std::function<void()> editGroups;
        std::function<void()> timerForHosts;
        std::function<void()> timerForGroups;
        std::function<void()> options;
        std::function<void()> help;
        std::function<void()> changeHistory;
        std::function<void()> about;
    };

    // The pending commands: dialogs that open only after the menu has closed.
    enum Pending
    {
        NoCommand = -1,
        Idle = 0,
        TimerDialog = 1,
        GroupsDialog = 2,
        OptionsDialog = 3,
        HostProperties = 4,
    };

    MainMenus(Context context, MenuCommands& commands, Commands dialogs, QWidget* window);
    ~MainMenus() override;

    // Puts File, Edit and Help into the menu bar, before the menus it holds already
    // (View stays where the window put it) or after them.
    void addTo(QMenuBar* bar, QAction* before = nullptr);
    QMenu* fileMenu() const { return m_file; }
    QMenu* editMenu() const { return m_edit; }
    QMenu* helpMenu() const { return m_help; }
    QMenu* groupMenu() const { return m_group; }
    QToolBar* commandToolBar() const { return m_toolBar; }
    QMenu* setGroupMenu() const { return m_setGroup; }
    QMenu* addToGroupMenu() const { return m_addToGroup; }

    // Fills the Set Group and Add To Group submenus from the group table; they are
    // hidden while there is no group.
    void initEditMenu();
    // Opens the Edit menu at a global position; after it has closed, runs the chosen
    // dialog. The pending command that ran, NoCommand when none.
    int openEditMenu(const QPoint& globalPos);
    void openGroupMenu(const QPoint& globalPos);
    // Enables the entries that need a selection, a hosts file or clipboard hosts.
    void updateEnabled();
    // Captions from the loaded language file (kept as built when none was loaded).
    void retranslate();

private:
    QAction* add(QMenu* menu, const char* name, const QString& text, const std::function<void()>& run,
                 const QKeySequence& shortcut = {});
    QAction* addPending(QMenu* menu, const char* name, const QString& text, Pending command,
                        const std::function<void()>& run);
    void postPending(Pending command);
    int runPending();
    void buildFileMenu();
    void buildEditMenu();
    void buildHelpMenu();
    void buildGroupMenu();
    void buildToolBar();

    Context m_context;
    MenuCommands& m_commands;
    Commands m_dialogs;
    QWidget* m_window;
    int m_pending = NoCommand;
    QMenu* m_file;
    QMenu* m_edit;
    QMenu* m_help;
    QMenu* m_group;
    QMenu* m_setGroup;
    QMenu* m_addToGroup;
    QToolBar* m_toolBar;
    // Entries enabled only with hosts selected, with group entries selected, with a file.
    QList<QAction*> m_needHosts;
    QList<QAction*> m_needGroups;
    QList<QAction*> m_needFile;
    QAction* m_paste = nullptr;
    QAction* m_undo = nullptr;
};
