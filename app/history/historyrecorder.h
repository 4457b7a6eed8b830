#pragma once

#include <QHash>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class HistoryStore;
struct HostInventory;

// Feeds the history from the host table: check() after every probe pass, display pass, wake,
// shutdown and relay report compares each host's state (the best of its cards, as the merged list
// shows it) with what was recorded last and records the changes. Also keeps when each host was
// last seen online.
class HistoryRecorder : public QObject
{
    Q_OBJECT
public:
    using Clock = std::function<qint64()>;
    HistoryRecorder(HistoryStore& store, const HostInventory& inventory, Clock clock = {},
                    QObject* parent = nullptr);

    void check();
    // A wake or shutdown of the host named, asked for by `by`.
    void noteWake(const QString& host, const QString& by);
    void noteShutdown(const QString& host, const QString& by);

    // When the host was last seen online: none while it is online now, or when it never was.
    std::optional<qint64> lastSeen(const QString& host) const;
    HistoryStore& store() const { return m_store; }
    // Whether the host was Online at the last check.
    bool isOnline(const QString& host) const;

private:
    qint64 now() const;

    HistoryStore& m_store;
    const HostInventory& m_inventory;
    Clock m_clock;
    QHash<QString, qint32> m_recorded; // by host name
    QHash<QString, qint64> m_lastSeen;
};
