#pragma once

#include "history/historyrecords.h"

#include <QHash>
#include <QString>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

struct sqlite3;

// The history file: an SQLite database in WAL mode. Records are queued on the caller's thread
// and written by a thread of its own in one transaction per batch, so the event loop never waits
// for the disk; a kill loses at most what was queued since the last commit, never the file.
// Reads use a connection of their own on the owner's thread: with WAL they never wait for the
// writer.
class HistoryStore
{
public:
    struct Options
    {
        int retentionDays = 400;
        // How long after a wake an Online (after a shutdown an Offline) counts as its outcome.
        qint64 outcomeWindowMs = 10 * 60 * 1000;
        // How often the writer notes that the program still runs, when nothing else is written.
        qint64 heartbeatMs = 60 * 1000;
    };

    HistoryStore();
    ~HistoryStore();
    HistoryStore(const HistoryStore&) = delete;
    HistoryStore& operator=(const HistoryStore&) = delete;

    // The file of the settings' HistoryFile, or else $XDG_DATA_HOME/Tessvan/Quorvel/history.sqlite.
    static QString defaultPath();

    // Opens (creates) the file and starts the writer. Intervals that a run left open (it was
    // killed) end at that run's last commit. False, with the reason, when the file is unusable.
    bool open(const QString& path, Options options, QString* error);
    bool isOpen() const { return m_read != nullptr; }
    QString path() const { return m_path; }
    // Writes what is queued, ends the running intervals now and closes the file.
    void close();

    // From any thread; `at` in milliseconds since the epoch. A state equal to the host's running
    // interval's adds nothing.
    void recordState(const QString& host, const QString& state, qint64 at);
    void recordAction(const QString& host, HostAction::Kind kind, const QString& by, qint64 at);
    // Returns once everything queued before the call is committed (exit, tests).
    void flush();

    // What overlaps [since, until) of one host (all hosts: an empty name gives every host).
    // Empty, with the reason, on an error.
    QList<HostHistory> read(const QString& host, qint64 since, qint64 until, QString* error = nullptr) const;
    // The end of each host's last Online interval that has ended, by host name (at open; the
    // recorder keeps it afterwards).
    QHash<QString, qint64> lastOnline() const;

private:
    struct Event
    {
        enum class Type
        {
            State,
            Action,
        };
        Type type = Type::State;
        QString host;
        QString text; // the state, or who asked
        HostAction::Kind kind = HostAction::Kind::Wake;
        qint64 at = 0;
    };
    class Writer;

    void enqueue(Event event);
    void writerLoop();

    QString m_path;
    Options m_options;
    sqlite3* m_read = nullptr;
    mutable std::mutex m_readLock;

    std::unique_ptr<Writer> m_writer;
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::condition_variable m_written;
    std::deque<Event> m_queue;
    quint64 m_queued = 0;    // events queued so far
    quint64 m_committed = 0; // of those, written
    bool m_stop = false;
    std::thread m_thread;
};
