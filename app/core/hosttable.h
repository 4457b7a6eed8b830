#pragma once

#include "core/hosttableobserver.h"
#include "core/records.h"

#include <QHash>
#include <QList>

// The table of hosts with its invariants: never empty (an empty table is one
// blank slot) and keyed by MAC address without regard to case. Lookups by MAC
// go through a hash index so that loading large files stays linear; any
// writable access to a slot may change its key, so it drops the index, which
// the next lookup rebuilds.
//
// One observer may follow the table (the host list). Writes through store(),
// resize(), removeAt(), reset() and assignment are reported; a write through
// the writable operator[] is not, so code that changes a listed host uses store().
// Copies never take the observer along.
class HostTable
{
public:
    HostTable();
    HostTable(const HostTable& other);
    HostTable& operator=(const HostTable& other);

    void setObserver(HostTableObserver* observer) { m_observer = observer; }
    HostTableObserver* observer() const { return m_observer; }

    qsizetype size() const { return m_hosts.size(); }
    qsizetype upperBound() const { return m_hosts.size() - 1; }

    const HostRecord& at(qsizetype index) const { return m_hosts.at(index); }
    const HostRecord& operator[](qsizetype index) const { return m_hosts.at(index); }
    HostRecord& operator[](qsizetype index);

    // Writes a slot and keeps the index current (the fast path of adding hosts).
    void store(qsizetype index, const HostRecord& host);
    // Grows or shrinks to `count` slots; new slots are blank records.
    void resize(qsizetype count);
    void removeAt(qsizetype index);
    // Back to one blank slot.
    void reset(const HostRecord& blank);

    // First slot whose MAC address equals `mac` ignoring case, or -1.
    qsizetype indexOfMac(const QString& mac) const;

    QList<HostRecord>::const_iterator begin() const { return m_hosts.cbegin(); }
    QList<HostRecord>::const_iterator end() const { return m_hosts.cend(); }

private:
    void rebuildIndex() const;

    QList<HostRecord> m_hosts;
    void indexAdd(const QString& key, qsizetype index) const;
    // False when the lowest slot of the key went and a rebuild is needed.
    bool indexRemove(const QString& key, qsizetype index) const;

    struct KeySlots
    {
        qsizetype lowest = 0;
        qsizetype count = 0;
    };
    // lower-case MAC -> lowest slot holding it and how many slots do
    mutable QHash<QString, KeySlots> m_macIndex;
    mutable bool m_indexValid = false;
    HostTableObserver* m_observer = nullptr;
};

// An array of groups whose last slot is always an empty spare.
using GroupTable = QList<GroupRecord>;
