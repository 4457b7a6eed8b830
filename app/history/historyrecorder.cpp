#include "history/historyrecorder.h"

#include "core/hostinventory.h"
#include "core/statetexts.h"
#include "history/historystore.h"

#include <QDateTime>

namespace {
// Which state of a machine's cards the merged list shows: the most alive one.
int rank(qint32 state)
{
    switch (state) {
    case StateOnline:
        return 4;
    case StateStarting:
        return 3;
    case StateShuttingDown:
        return 2;
    case StateOffline:
        return 1;
    default:
        return 0;
    }
}
} // namespace

HistoryRecorder::HistoryRecorder(HistoryStore& store, const HostInventory& inventory, Clock clock,
                                 QObject* parent)
    : QObject(parent), m_store(store), m_inventory(inventory), m_clock(std::move(clock)),
      m_lastSeen(store.lastOnline())
{}

qint64 HistoryRecorder::now() const
{
    return m_clock ? m_clock() : QDateTime::currentMSecsSinceEpoch();
}

void HistoryRecorder::check()
{
    QHash<QString, qint32> states;
    for (qint32 i = 0; i < m_inventory.hostCount; ++i) {
        const HostRecord& host = m_inventory.hostTable.at(i);
        if (host.hostName.isEmpty())
            continue;
        auto it = states.find(host.hostName);
        if (it == states.end())
            states.insert(host.hostName, host.state);
        else if (rank(host.state) > rank(*it))
            *it = host.state;
    }
    const qint64 at = now();
    for (auto it = states.cbegin(); it != states.cend(); ++it) {
        const auto recorded = m_recorded.constFind(it.key());
        if (recorded != m_recorded.cend() && *recorded == it.value())
            continue;
        if (recorded != m_recorded.cend() && *recorded == StateOnline)
            m_lastSeen.insert(it.key(), at);
        m_recorded.insert(it.key(), it.value());
        m_store.recordState(it.key(), stateKeyword(it.value()), at);
    }
}

void HistoryRecorder::noteWake(const QString& host, const QString& by)
{
    m_store.recordAction(host, HostAction::Kind::Wake, by, now());
    check();
}

void HistoryRecorder::noteShutdown(const QString& host, const QString& by)
{
    m_store.recordAction(host, HostAction::Kind::Shutdown, by, now());
    check();
}

std::optional<qint64> HistoryRecorder::lastSeen(const QString& host) const
{
    if (m_recorded.value(host, -1) == StateOnline)
        return std::nullopt;
    const auto seen = m_lastSeen.constFind(host);
    if (seen == m_lastSeen.cend())
        return std::nullopt;
    return *seen;
}

bool HistoryRecorder::isOnline(const QString& host) const
{
    return m_recorded.value(host, -1) == StateOnline;
}
