#pragma once

#include "core/logviewmodel.h"

#include <QMutex>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>

class Language;

// The one writer of diagnostic lines. Lines of level 0 and above go to the
// log view; lines at or above LogLevel go to LogFile, which is opened for
// every line so that other programs may read or rotate it. Control characters
// and bidirectional overrides in a line reach no receiver: each becomes "?"
// (printableText). Safe to call from any thread: the view is updated on the
// writer's own thread.
class LogWriter : public QObject
{
    Q_OBJECT
public:
    enum Level : qint16
    {
        Debug = -1,
        Information = 0,
        Warning = 1,
        Error = 2,
    };

    explicit LogWriter(const Language& lang, QObject* parent = nullptr);

    void writeLog(const QString& message, bool noFile = false, qint16 level = Information);

    // Takes any string expression and builds it only when some receiver wants debug lines.
    template <typename Text> void debug(const Text& message)
    {
        if (m_debugWanted.load(std::memory_order_relaxed))
            writeLog(QString(message), false, Debug);
    }
    void info(const QString& message) { writeLog(message, false, Information); }
    void warning(const QString& message) { writeLog(message, false, Warning); }
    void error(const QString& message) { writeLog(message, false, Error); }

    QString logFile() const;
    void setLogFile(const QString& path);
    qint16 logLevel() const;
    // Accepts -2 to 3; any other value becomes 0.
    void setLogLevel(qint16 level);

    LogViewModel* view() { return &m_view; }

    // Extra receivers of every line (prefixed text and level), called on the writing thread.
    using Sink = std::function<void(const QString& text, qint16 level)>;
    void addSink(Sink sink);

    // The text of a line of this level as the log writes it ("Error: " + message).
    QString prefixed(const QString& message, qint16 level) const;

signals:
    // The full view line, emitted on the writer's thread after it entered the view.
    void lineShown(const QString& line);

private:
    bool appendToFile(const QString& path, const QString& line);
    void showLine(const QString& line);

    const Language& m_lang;
    LogViewModel m_view;
    mutable QMutex m_mutex; // guards the file settings, the sinks and file appends
    QString m_logFile;
    qint16 m_logLevel = 0;
    QList<Sink> m_sinks;
    // Debug lines go only to sinks or a file with a threshold of -1 or below.
    std::atomic<bool> m_debugWanted{false};
    std::atomic<bool> m_fileFailureReported{false};
    void updateDebugWanted(); // call with m_mutex held
};
