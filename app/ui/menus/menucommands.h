#pragma once

#include "ui/menus/hostsundo.h"

#include <QList>
#include <QStringList>

#include <functional>

class HostRegistry;
class HostsFile;
class ListSeam;
class WakeEngine;
class WakeTimerCommands;
struct HostInventory;
struct Services;

// The commands of the menus and toolbars that need no dialog of their own:
// group membership, delete, clipboard, save as, timers off, wake, undo, exit.
// Each one that changes hosts saves the hosts file once, rebuilds the lists
// once and is one step of Edit › Undo; on "no host" (nothing selected, only
// the blank slot) none of them sends, changes or saves anything.
class MenuCommands
{
public:
    // What the commands act on: the tables and the parts of the program that change, save or wake
    // them. Not the whole program.
    struct Context
    {
        Services& services;
        HostInventory& inventory;
        HostRegistry& registry;
        HostsFile& hostsFile;
        WakeEngine& wake;
        WakeTimerCommands& timerCommands;
    };

    struct Hooks
    {
        // Host indexes of the host list's selected items, in list order.
        std::function<QList<qint32>()> selectedHosts;
        // Texts of the group list's selected entries, in list order.
        std::function<QStringList()> selectedGroupEntries;
        std::function<void()> requestExit;
    };

    MenuCommands(Context context, Hooks hooks);
    void setListSeam(ListSeam* lists) { m_lists = lists; }

    // Set Group: index 0 is "None", index i + 1 group i of the group table.
    void setGroupOfSelection(int index);
    // Hosts dropped on a group: their groups become that one, as Set Group does.
    void moveHostsToGroup(const QList<qint32>& hosts, const QString& groupName);
    // Add To Group: group `index` of the group table.
    void addSelectionToGroup(int index);
    void deleteSelectedHosts();
    void copySelectedHosts();
    void cutSelectedHosts();
    void pasteHosts();
    void saveAsMp();
    void saveAsXml();
    // Puts the hosts and groups back as they were before the last change, saves and rebuilds.
    void undoLastChange();
    // The window's other changes of the tables (dialogs, import, dropping hosts on a group) make
    // their steps here too, so that an undo never drops a change it does not know of.
    HostsUndo& undoHistory() { return m_undo; }
    void disableTimersOfSelection();
    void wakeSelection();
    void wakeSelectedGroups();
    void disableTimersOfSelectedGroups();
    void exitProgram();

    // The selected hosts that a command may act on (see selectedRealHosts).
    QList<qint32> selection() const;
    QStringList groupSelection() const;

private:
    QString groupName(int index) const;
    void save();

    Context m_context;
    Hooks m_hooks;
    ListSeam* m_lists = nullptr;
    HostsUndo m_undo;
};
