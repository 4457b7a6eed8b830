/*
 * Stores the host records and answers MAC lookups from a hash that is built on demand. store() and
 * a growing resize() update a valid hash; shrinking, removal, reset and writable access mark it
 * invalid, and indexOfMac() rebuilds it. An entry holds the lowest slot of a key and how many
 * slots share it. The observer hears of a change after it is made, except for writes through the
 * writable operator[].
 */
#include "core/hosttable.h"

#include <algorithm>

namespace {
// MAC keys compare without regard to case. Typed keys are mostly lower-case
// ASCII already, and then the text is shared instead of copied.
QString macKey(const QString& mac)
{
    for (const QChar c : mac) {
        if (c.unicode() >= 0x80 || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')))
            return mac.toLower();
    }
    return mac;
}
} // namespace

HostTable::HostTable() : m_hosts(1) {}

HostTable::HostTable(const HostTable& other)
    : m_hosts(other.m_hosts), m_macIndex(other.m_macIndex), m_indexValid(other.m_indexValid)
{}

HostTable& HostTable::operator=(const HostTable& other)
{
    if (this == &other)
        return *this;
    m_hosts = other.m_hosts;
    m_macIndex = other.m_macIndex;
    m_indexValid = other.m_indexValid;
    if (m_observer)
        m_observer->tableReset();
    return *this;
}

// Do not keep the reference across a lookup or a resize: a lookup makes the index valid again and
// a later MAC change would go unnoticed, while a resize may move the records.
HostRecord& HostTable::operator[](qsizetype index)
{
    m_indexValid = false;
    return m_hosts[index];
}

void HostTable::store(qsizetype index, const HostRecord& host)
{
    // The common write (a state) keeps the card: no keys to make.
    const bool sameCard = m_hosts.at(index).macAddress == host.macAddress;
    // Read before the slot is overwritten, since the old key is gone afterwards.
    const QString oldKey = sameCard ? QString() : macKey(m_hosts.at(index).macAddress);
    m_hosts[index] = host;
    if (m_indexValid && !sameCard) {
        const QString newKey = macKey(host.macAddress);
        // A change of case alone leaves the key, and so the index, as it is.
        if (oldKey != newKey) {
            if (indexRemove(oldKey, index))
                indexAdd(newKey, index);
            else
                m_indexValid = false;
        }
    }
    if (m_observer)
        m_observer->hostChanged(index);
}

void HostTable::resize(qsizetype count)
{
    const qsizetype previous = m_hosts.size();
    m_hosts.resize(count);
    if (m_indexValid) {
        if (count < previous)
            m_indexValid = false; // dropped slots may have been the lowest of their keys
        for (qsizetype i = previous; m_indexValid && i < count; ++i)
            indexAdd(QString(), i); // new blank slots
    }
    if (!m_observer || count == previous)
        return;
    if (count > previous)
        m_observer->hostsInserted(previous, count - 1);
    else
        m_observer->hostsRemoved(count, previous - 1);
}

void HostTable::indexAdd(const QString& key, qsizetype index) const
{
    const auto it = m_macIndex.find(key);
    if (it == m_macIndex.end()) {
        m_macIndex.insert(key, KeySlots{index, 1});
        return;
    }
    it->lowest = std::min(it->lowest, index);
    ++it->count;
}

bool HostTable::indexRemove(const QString& key, qsizetype index) const
{
    const auto it = m_macIndex.find(key);
    if (it == m_macIndex.end())
        return false;
    if (it->count == 1) {
        m_macIndex.erase(it);
        return true;
    }
    // For slots 2, 5 and 7, removing 5 leaves lowest 2 and count 2; removing 2 would need a search
    // to find 5.
    if (it->lowest == index)
        return false; // the next lowest is unknown without a scan
    --it->count;
    return true;
}

void HostTable::removeAt(qsizetype index)
{
    m_hosts.removeAt(index);
    // Later slots moved down, so the slot numbers in the index no longer fit.
    m_indexValid = false;
    if (m_observer)
        m_observer->hostsRemoved(index, index);
}

void HostTable::reset(const HostRecord& blank)
{
    m_hosts = QList<HostRecord>{blank};
    m_indexValid = false;
    if (m_observer)
        m_observer->tableReset();
}

qsizetype HostTable::indexOfMac(const QString& mac) const
{
    if (!m_indexValid)
        rebuildIndex();
    const auto it = m_macIndex.constFind(macKey(mac));
    return it == m_macIndex.cend() ? -1 : it->lowest;
}

void HostTable::rebuildIndex() const
{
    m_macIndex.clear();
    m_macIndex.reserve(m_hosts.size());
    // Walking backwards leaves the lowest slot of each key.
    for (qsizetype i = m_hosts.size() - 1; i >= 0; --i) {
        // operator[] creates a missing entry with count 0; lowest is overwritten on each visit, so
        // the last one, the smallest index, stays.
        KeySlots& entry = m_macIndex[macKey(m_hosts.at(i).macAddress)];
        entry.lowest = i;
        ++entry.count;
    }
    m_indexValid = true;
}
