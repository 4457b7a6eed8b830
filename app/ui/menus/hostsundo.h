#pragma once

#include "core/hosttable.h"

#include <QList>

#include <functional>
#include <optional>

struct HostInventory;

// Edit › Undo: the hosts and groups as they were before each change the window made to them,
// back to the tables as the hosts file was loaded. A step keeps only the stretch of hosts that
// changed (between the equal start and end of the table), so deleting one host of 50,000 keeps
// one record; the group table is small and kept whole. What the status cycle found out about a
// host (state, status and tooltip texts) and where its icon was put are not undone: a restored
// host takes them from the current host of its MAC address.
class HostsUndo
{
public:
    explicit HostsUndo(HostInventory& inventory);

    // Remembers the tables before a change; end() keeps a step only when they differ then.
    // Nested pairs make one step, of the outermost pair.
    void begin();
    void end();

    // begin() on construction, end() on destruction: one command, one step.
    class Step
    {
    public:
        explicit Step(HostsUndo& undo) : m_undo(undo) { m_undo.begin(); }
        ~Step() { m_undo.end(); }
        Step(const Step&) = delete;
        Step& operator=(const Step&) = delete;

    private:
        HostsUndo& m_undo;
    };

    // Told whenever canUndo() may have changed (Edit › Undo follows it).
    void setChangedHook(std::function<void()> changed) { m_changed = std::move(changed); }
    bool canUndo() const { return !m_steps.isEmpty(); }
    qsizetype stepCount() const { return m_steps.size(); }
    // Puts the tables back as they were before the last step; false when there is none.
    bool undo();
    // Another hosts file: what was undoable belonged to the file before.
    void clear();

private:
    struct Change
    {
        // The hosts [first, first + afterCount) of the table after the change were `before`.
        qsizetype first = 0;
        qsizetype afterCount = 0;
        QList<HostRecord> before;
        GroupTable groups;
        qint32 hostCount = 0;
    };

    HostInventory& m_inventory;
    QList<Change> m_steps;
    std::optional<HostTable> m_hostsBefore;
    GroupTable m_groupsBefore;
    qint32 m_countBefore = 0;
    int m_depth = 0;
    std::function<void()> m_changed;
};

// The stored content of two hosts is equal: what the hosts files keep, without the icon position.
bool sameStoredHost(const HostRecord& a, const HostRecord& b);
bool sameStoredGroups(const GroupTable& a, const GroupTable& b);
