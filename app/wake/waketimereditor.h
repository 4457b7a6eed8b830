#pragma once

#include "core/records.h"

#include <QList>
#include <QStringList>

#include <array>
#include <functional>

struct HostInventory;
struct Services;

// The working copy of the timer dialog (frmGroupWake): seven days loaded from
// the current host or the first selected group, the days the user has
// checked, Apply, the conclusion sentence, and what OK writes to every
// selected host or group.
class WakeTimerEditor
{
public:
    enum Mode
    {
        Hosts = 0,
        Groups = 1,
    };
    enum class DayPreset
    {
        Workdays,
        Weekend,
        All,
        None,
    };
    struct Hooks
    {
        // Saves both tables to the given hosts file.
        std::function<bool(const QString& path)> saveHostsFile;
        // The display pass, with or without state-change reports.
        std::function<void(bool noNotification)> refreshStatus;
    };

    WakeTimerEditor(Services& services, HostInventory& inventory);
    void setHooks(Hooks hooks) { m_hooks = std::move(hooks); }

    // The loads return false, and the dialog does not open, when there is nothing to edit: no
    // current or selected host, or no selected entry that names a group ("All" is none).
    // GetCurrentSettings (0): the schedule of the current host; OK goes to every selected host.
    bool loadCurrentSettingsForHosts(const QList<qint32>& selectedHosts, qint32 currentHost);
    // GetCurrentSettings (1): the schedule of the first selected entry that names a group; OK goes
    // to every selected entry that names one.
    bool loadCurrentSettingsForGroups(const QStringList& selectedEntries);

    qint32 itemIndex() const { return m_itemIndex; }
    // Index 0..6 = Monday..Sunday.
    const WakeDay& day(int index) const { return m_days.at(index); }

    bool isChecked(int index) const { return m_checked.at(index); }
    void setChecked(int index, bool checked) { m_checked.at(index) = checked; }
    void applyPreset(DayPreset preset);

    // Copies the Active box and the time to every checked day.
    void applyToCheckedDays(bool active, int hour, int minute, int second);

    // The lines of the day list, Monday first; the conclusion names the days by them.
    void setDayLines(const QStringList& lines) { m_dayLines = lines; }
    QString updateConclusion() const;

    // OK: writes the working copy, saves and refreshes.
    void commit();

    static QStringList builtInDayLines();

private:
    static bool canEditHosts(const HostInventory& inventory, const QList<qint32>& selectedHosts,
                             qint32 currentHost);
    void load(const WakeSchedule& schedule);
    bool targetTimerActive() const;

    Services& m_services;
    HostInventory& m_inventory;
    Hooks m_hooks;
    Mode m_mode = Hosts;
    qint32 m_itemIndex = -1;
    QList<qint32> m_selectedHosts;
    QList<qint32> m_selectedGroups;
    std::array<WakeDay, 7> m_days{};
    std::array<bool, 7> m_checked{};
    QStringList m_dayLines = builtInDayLines();
};
