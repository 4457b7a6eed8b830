#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

struct HostInventory;
struct Services;

// The menu commands that switch wake timers off.
class WakeTimerCommands
{
public:
    // What the commands need of the rest of the program. Unset hooks are skipped.
    struct Hooks
    {
        // Saves both tables to the given hosts file.
        std::function<bool(const QString& path)> saveHostsFile;
        // The display pass, with or without state-change reports.
        std::function<void(bool noNotification)> refreshStatus;
        std::function<void()> refreshGroupList;
    };

    WakeTimerCommands(Services& services, HostInventory& inventory);
    void setHooks(Hooks hooks) { m_hooks = std::move(hooks); }

    // "Disable Wake on Alarm" for the selected hosts; their days stay as they are.
    void disableTimersOfSelection(const QList<qint32>& selectedHosts);
    // "Disable Timer" for the selected entries of the group list; "All" matches no group.
    void disableTimersOfSelectedGroups(const QStringList& selectedEntries);

private:
    void saveHostsFile();

    Services& m_services;
    HostInventory& m_inventory;
    Hooks m_hooks;
};
