#include "history/historystore.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <sqlite3.h>

#include <algorithm>

namespace {
// States are stored as small numbers; the file stays readable by any SQLite tool through this list.
const QStringList StateNames = {QStringLiteral("unknown"), QStringLiteral("online"),
                                QStringLiteral("offline"), QStringLiteral("starting"),
                                QStringLiteral("shutting-down")};

int stateCode(const QString& state)
{
    const qsizetype code = StateNames.indexOf(state);
    return code < 0 ? 0 : int(code);
}

QString stateName(int code)
{
    return StateNames.value(code, StateNames.first());
}

qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

const char* const Schema = R"(
CREATE TABLE IF NOT EXISTS hosts(id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE);
CREATE TABLE IF NOT EXISTS intervals(host INTEGER NOT NULL, state INTEGER NOT NULL,
                                     from_ms INTEGER NOT NULL, to_ms INTEGER);
CREATE INDEX IF NOT EXISTS intervals_by_host ON intervals(host, from_ms);
CREATE TABLE IF NOT EXISTS actions(host INTEGER NOT NULL, kind INTEGER NOT NULL, at_ms INTEGER NOT NULL,
                                   by TEXT NOT NULL, succeeded INTEGER);
CREATE INDEX IF NOT EXISTS actions_by_host ON actions(host, at_ms);
CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value INTEGER);
)";

QString lastError(sqlite3* db)
{
    return QString::fromUtf8(sqlite3_errmsg(db));
}

} // namespace

namespace historysql {
// A prepared statement, reset after each use.
class Statement
{
public:
    Statement(sqlite3* db, const char* sql)
    {
        sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &m_stmt, nullptr);
    }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool isValid() const { return m_stmt != nullptr; }
    Statement& bind(int i, qint64 value)
    {
        sqlite3_bind_int64(m_stmt, i, value);
        return *this;
    }
    Statement& bind(int i, const QString& text)
    {
        const QByteArray utf8 = text.toUtf8();
        sqlite3_bind_text(m_stmt, i, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement& bindNull(int i)
    {
        sqlite3_bind_null(m_stmt, i);
        return *this;
    }
    bool step() { return sqlite3_step(m_stmt) == SQLITE_ROW; }
    int run()
    {
        const int result = sqlite3_step(m_stmt);
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
        return result;
    }
    void reset()
    {
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
    }
    qint64 integer(int column) const { return sqlite3_column_int64(m_stmt, column); }
    bool isNull(int column) const { return sqlite3_column_type(m_stmt, column) == SQLITE_NULL; }
    QString text(int column) const
    {
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column)),
                                 sqlite3_column_bytes(m_stmt, column));
    }

private:
    sqlite3_stmt* m_stmt = nullptr;
};
} // namespace historysql

using historysql::Statement;

namespace {
bool execute(sqlite3* db, const char* sql, QString* error)
{
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK)
        return true;
    if (error)
        *error = QString::fromUtf8(message ? message : "unknown SQLite error");
    sqlite3_free(message);
    return false;
}
} // namespace

// The writer's connection and statements; used on the writer thread only (and by open/close
// while that thread does not run).
class HistoryStore::Writer
{
public:
    explicit Writer(sqlite3* db)
        : m_db(db), m_findHost(db, "SELECT id FROM hosts WHERE name = ?1"),
          m_addHost(db, "INSERT INTO hosts(name) VALUES (?1)"),
          m_endInterval(db, "UPDATE intervals SET to_ms = ?2 WHERE rowid = ?1"),
          m_addInterval(db, "INSERT INTO intervals(host, state, from_ms) VALUES (?1, ?2, ?3)"),
          m_addAction(db, "INSERT INTO actions(host, kind, at_ms, by) VALUES (?1, ?2, ?3, ?4)"),
          m_outcome(db,
                    "UPDATE actions SET succeeded = 1 WHERE host = ?1 AND kind = ?2 AND succeeded IS NULL "
                    "AND at_ms >= ?3 AND at_ms <= ?4"),
          m_alive(db, "INSERT OR REPLACE INTO meta(key, value) VALUES ('alive', ?1)")
    {}
    ~Writer() { sqlite3_close(m_db); }

    bool isValid() const
    {
        return m_findHost.isValid() && m_addHost.isValid() && m_endInterval.isValid() &&
               m_addInterval.isValid() && m_addAction.isValid() && m_outcome.isValid() && m_alive.isValid();
    }
    sqlite3* db() const { return m_db; }

    qint64 hostId(const QString& name)
    {
        if (const auto found = m_hostIds.constFind(name); found != m_hostIds.cend())
            return *found;
        qint64 id = -1;
        m_findHost.bind(1, name);
        if (m_findHost.step())
            id = m_findHost.integer(0);
        m_findHost.reset();
        if (id < 0) {
            m_addHost.bind(1, name).run();
            id = sqlite3_last_insert_rowid(m_db);
        }
        m_hostIds.insert(name, id);
        return id;
    }

    void write(const Event& event, qint64 outcomeWindowMs)
    {
        const qint64 host = hostId(event.host);
        if (event.type == Event::Type::Action) {
            m_addAction.bind(1, host).bind(2, qint64(event.kind)).bind(3, event.at).bind(4, event.text).run();
            return;
        }
        const int code = stateCode(event.text);
        auto running = m_running.find(host);
        if (running != m_running.end() && running->state == code)
            return;
        if (running != m_running.end())
            m_endInterval.bind(1, running->rowId).bind(2, std::max(event.at, running->from)).run();
        m_addInterval.bind(1, host).bind(2, qint64(code)).bind(3, event.at).run();
        m_running.insert(host, {sqlite3_last_insert_rowid(m_db), code, event.at});
        const int online = stateCode(QStringLiteral("online"));
        const int offline = stateCode(QStringLiteral("offline"));
        if (code == online || code == offline) {
            const auto kind = code == online ? HostAction::Kind::Wake : HostAction::Kind::Shutdown;
            m_outcome.bind(1, host)
                .bind(2, qint64(kind))
                .bind(3, event.at - outcomeWindowMs)
                .bind(4, event.at)
                .run();
        }
    }

    void noteAlive(qint64 at) { m_alive.bind(1, at).run(); }

    // Ends every running interval at `at` (the program stops).
    void endRunning(qint64 at)
    {
        for (auto it = m_running.cbegin(); it != m_running.cend(); ++it)
            m_endInterval.bind(1, it->rowId).bind(2, std::max(at, it->from)).run();
        m_running.clear();
    }

private:
    struct Running
    {
        qint64 rowId;
        int state;
        qint64 from;
    };
    sqlite3* m_db;
    Statement m_findHost, m_addHost, m_endInterval, m_addInterval, m_addAction, m_outcome, m_alive;
    QHash<QString, qint64> m_hostIds;
    QHash<qint64, Running> m_running;
};

HistoryStore::HistoryStore() = default;

HistoryStore::~HistoryStore()
{
    close();
}

QString HistoryStore::defaultPath()
{
    // GenericDataLocation is $XDG_DATA_HOME (~/.local/share) on Linux.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Tessvan/Quorvel/history.sqlite");
}

bool HistoryStore::open(const QString& path, Options options, QString* error)
{
    close();
    QString failure;
    const auto fail = [&](const QString& why) {
        if (error)
            *error = path + QStringLiteral(": ") + why;
        return false;
    };
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return fail(QStringLiteral("the folder cannot be made"));
    const QByteArray file = QFile::encodeName(path);
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.constData(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        const QString why = db ? lastError(db) : QStringLiteral("out of memory");
        sqlite3_close(db);
        return fail(why);
    }
    // Another run may hold the file briefly (its commit); waiting a little beats failing.
    sqlite3_busy_timeout(db, 2000);
    // WAL with synchronous NORMAL: a killed process loses nothing that was committed; only a power
    // cut may take the last commits, never the file.
    if (!execute(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=OFF;",
                 &failure) ||
        !execute(db, Schema, &failure)) {
        sqlite3_close(db);
        return fail(failure);
    }
    auto writer = std::make_unique<Writer>(db);
    if (!writer->isValid())
        return fail(lastError(db));

    // A run that was killed left its intervals running: they end where that run last wrote.
    const qint64 retentionStart = nowMs() - qint64(std::max(options.retentionDays, 1)) * 24 * 3600 * 1000;
    {
        Statement alive(db, "SELECT value FROM meta WHERE key = 'alive'");
        const qint64 lastAlive = alive.step() ? alive.integer(0) : nowMs();
        alive.reset();
        Statement endOld(db, "UPDATE intervals SET to_ms = max(from_ms, ?1) WHERE to_ms IS NULL");
        endOld.bind(1, lastAlive).run();
        Statement purgeIntervals(db, "DELETE FROM intervals WHERE to_ms < ?1");
        purgeIntervals.bind(1, retentionStart).run();
        Statement purgeActions(db, "DELETE FROM actions WHERE at_ms < ?1");
        purgeActions.bind(1, retentionStart).run();
    }

    sqlite3* read = nullptr;
    if (sqlite3_open_v2(file.constData(), &read, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) !=
        SQLITE_OK) {
        const QString why = read ? lastError(read) : QStringLiteral("out of memory");
        sqlite3_close(read);
        return fail(why);
    }
    m_read = read;
    m_path = path;
    m_options = options;
    m_writer = std::move(writer);
    m_stop = false;
    m_thread = std::thread([this] { writerLoop(); });
    return true;
}

void HistoryStore::close()
{
    if (!m_writer)
        return;
    {
        std::lock_guard lock(m_lock);
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
    // The thread has written the queue; what ran, ends now.
    execute(m_writer->db(), "BEGIN IMMEDIATE", nullptr);
    m_writer->endRunning(nowMs());
    m_writer->noteAlive(nowMs());
    execute(m_writer->db(), "COMMIT", nullptr);
    m_writer.reset();
    {
        std::lock_guard lock(m_readLock);
        sqlite3_close(m_read);
        m_read = nullptr;
    }
}

void HistoryStore::enqueue(Event event)
{
    if (!m_writer)
        return;
    {
        std::lock_guard lock(m_lock);
        m_queue.push_back(std::move(event));
        ++m_queued;
    }
    m_wake.notify_one();
}

void HistoryStore::recordState(const QString& host, const QString& state, qint64 at)
{
    enqueue({Event::Type::State, host, state, HostAction::Kind::Wake, at});
}

void HistoryStore::recordAction(const QString& host, HostAction::Kind kind, const QString& by, qint64 at)
{
    enqueue({Event::Type::Action, host, by, kind, at});
}

void HistoryStore::flush()
{
    if (!m_writer)
        return;
    std::unique_lock lock(m_lock);
    const quint64 target = m_queued;
    m_wake.notify_one();
    m_written.wait(lock, [&] { return m_committed >= target; });
}

void HistoryStore::writerLoop()
{
    qint64 lastCommit = 0;
    qint64 lastPurge = nowMs();
    std::unique_lock lock(m_lock);
    for (;;) {
        m_wake.wait_for(lock, std::chrono::milliseconds(m_options.heartbeatMs),
                        [this] { return m_stop || !m_queue.empty(); });
        std::deque<Event> batch;
        batch.swap(m_queue);
        const bool stop = m_stop;
        lock.unlock();

        const qint64 now = nowMs();
        if (!batch.empty() || now - lastCommit >= m_options.heartbeatMs) {
            sqlite3* db = m_writer->db();
            execute(db, "BEGIN IMMEDIATE", nullptr);
            for (const Event& event : batch)
                m_writer->write(event, m_options.outcomeWindowMs);
            m_writer->noteAlive(now);
            if (now - lastPurge >= 3600 * 1000) {
                const qint64 start = now - qint64(std::max(m_options.retentionDays, 1)) * 24 * 3600 * 1000;
                Statement(db, "DELETE FROM intervals WHERE to_ms < ?1").bind(1, start).run();
                Statement(db, "DELETE FROM actions WHERE at_ms < ?1").bind(1, start).run();
                lastPurge = now;
            }
            execute(db, "COMMIT", nullptr);
            lastCommit = now;
        }

        lock.lock();
        m_committed += batch.size();
        m_written.notify_all();
        if (stop && m_queue.empty())
            return;
    }
}

QList<HostHistory> HistoryStore::read(const QString& host, qint64 since, qint64 until, QString* error) const
{
    std::lock_guard lock(m_readLock);
    if (!m_read) {
        if (error)
            *error = QStringLiteral("no history file is open");
        return {};
    }
    Statement intervals(
        m_read, "SELECT h.name, i.state, i.from_ms, i.to_ms FROM intervals i JOIN hosts h ON h.id = i.host "
                "WHERE (?1 = '' OR h.name = ?1) AND i.from_ms < ?3 AND (i.to_ms IS NULL OR i.to_ms > ?2) "
                "ORDER BY h.name, i.from_ms");
    Statement actions(
        m_read,
        "SELECT h.name, a.kind, a.at_ms, a.by, a.succeeded FROM actions a JOIN hosts h ON h.id = a.host "
        "WHERE (?1 = '' OR h.name = ?1) AND a.at_ms >= ?2 AND a.at_ms < ?3 "
        "ORDER BY h.name, a.at_ms");
    if (!intervals.isValid() || !actions.isValid()) {
        if (error)
            *error = lastError(m_read);
        return {};
    }
    QList<HostHistory> out;
    const auto entry = [&out](const QString& name) -> HostHistory& {
        if (out.isEmpty() || out.last().host != name)
            out.append(HostHistory{name, {}, {}});
        return out.last();
    };
    intervals.bind(1, host).bind(2, since).bind(3, until);
    while (intervals.step()) {
        StateInterval interval{stateName(int(intervals.integer(1))), intervals.integer(2), std::nullopt};
        if (!intervals.isNull(3))
            interval.to = intervals.integer(3);
        entry(intervals.text(0)).intervals.append(interval);
    }
    intervals.reset();
    // Actions join the host entries by name; both lists are ordered by name.
    QList<HostHistory> withActions;
    actions.bind(1, host).bind(2, since).bind(3, until);
    QHash<QString, qsizetype> position;
    for (qsizetype i = 0; i < out.size(); ++i)
        position.insert(out[i].host, i);
    while (actions.step()) {
        const QString name = actions.text(0);
        qsizetype at = position.value(name, -1);
        if (at < 0) {
            out.append(HostHistory{name, {}, {}});
            at = out.size() - 1;
            position.insert(name, at);
        }
        out[at].actions.append(HostAction{HostAction::Kind(actions.integer(1)), actions.integer(2),
                                          actions.text(3), !actions.isNull(4) && actions.integer(4) != 0});
    }
    actions.reset();
    std::sort(out.begin(), out.end(),
              [](const HostHistory& a, const HostHistory& b) { return a.host < b.host; });
    if (!host.isEmpty() && out.isEmpty())
        out.append(HostHistory{host, {}, {}});
    return out;
}

QHash<QString, qint64> HistoryStore::lastOnline() const
{
    std::lock_guard lock(m_readLock);
    QHash<QString, qint64> seen;
    if (!m_read)
        return seen;
    Statement last(m_read, "SELECT h.name, max(i.to_ms) FROM intervals i JOIN hosts h ON h.id = i.host "
                           "WHERE i.state = 1 AND i.to_ms IS NOT NULL GROUP BY h.name");
    while (last.step())
        seen.insert(last.text(0), last.integer(1));
    return seen;
}

std::optional<double> uptimeRatio(const QList<StateInterval>& intervals, qint64 from, qint64 until,
                                  qint64 now)
{
    qint64 covered = 0;
    qint64 online = 0;
    for (const StateInterval& interval : intervals) {
        const qint64 start = std::max(interval.from, from);
        const qint64 end = std::min(interval.to.value_or(now), until);
        // Time nobody knew the state of tells nothing either way.
        if (end <= start || interval.state == u"unknown")
            continue;
        covered += end - start;
        if (interval.state == u"online")
            online += end - start;
    }
    if (covered == 0)
        return std::nullopt;
    return double(online) / double(covered);
}
