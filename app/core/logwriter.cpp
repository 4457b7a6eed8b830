#include "core/logwriter.h"

#include "core/printable.h"
#include "lang/language.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QThread>

#include <cstdio>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {
QString timeText(const QDateTime& now)
{
    return QLocale::system().toString(now.time(), QStringLiteral("HH:mm:ss"));
}

// The descriptor of the program's standard output or error when `path` names the same file
// (/dev/stderr, /proc/self/fd/2, or the file they were sent to), else -1. Written through that
// descriptor, the lines keep their order with the program's own messages; opened again, a file
// of its own would write over them from its start.
int standardStreamOf(const QString& path)
{
#ifdef Q_OS_UNIX
    struct stat named = {};
    if (::stat(QFile::encodeName(path).constData(), &named) != 0)
        return -1;
    for (const int fd : {STDERR_FILENO, STDOUT_FILENO}) {
        struct stat stream = {};
        if (::fstat(fd, &stream) == 0 && stream.st_dev == named.st_dev && stream.st_ino == named.st_ino)
            return fd;
    }
#else
    Q_UNUSED(path);
#endif
    return -1;
}
} // namespace

LogWriter::LogWriter(const Language& lang, QObject* parent) : QObject(parent), m_lang(lang) {}

QString LogWriter::prefixed(const QString& message, qint16 level) const
{
    switch (level) {
    case Debug:
        return QStringLiteral("Debug: ") + message;
    case Warning:
        return m_lang.text(TextId::Warning, QStringLiteral("Warning")) + QStringLiteral(": ") + message;
    case Error:
        return m_lang.text(TextId::ErrorTitle, QStringLiteral("Error")) + QStringLiteral(": ") + message;
    default:
        return message;
    }
}

void LogWriter::writeLog(const QString& message, bool noFile, qint16 level)
{
    try {
        QString file;
        QList<Sink> sinks;
        {
            // The mutex is not recursive, and appendToFile locks it again, so this block must end
            // before anything is delivered. Working on a copy of the sinks also lets a sink call
            // the writer itself.
            QMutexLocker lock(&m_mutex);
            // With the default level 0 a Debug line (-1) leaves `file` empty, while a Warning (1)
            // is written.
            if (!noFile && !m_logFile.isEmpty() && level >= m_logLevel)
                file = m_logFile;
            sinks = m_sinks;
        }
        const bool toView = level >= Information;
        // Debug lines that nobody receives cost no more than this check.
        if (!toView && file.isEmpty() && sinks.isEmpty())
            return;

        // Lines carry text from servers, files and names: filtered once here, so that no line can
        // write to a terminal, forge another line or hide its own end. A line end that closes the
        // message is no part of the line.
        QString text = prefixed(message, level);
        // Must come before the filter, which would turn a closing line end into "?": "done\r\n"
        // becomes "done", but a break inside the text still becomes "?".
        while (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r')))
            text.chop(1);
        text = printableText(text);
        const QDateTime now = QDateTime::currentDateTime();
        if (toView) {
            const QString line = QLatin1Char('[') + timeText(now) + QStringLiteral("] ") + text;
            if (QThread::currentThread() == thread())
                showLine(line);
            else
                QMetaObject::invokeMethod(
                    this, [this, line] { showLine(line); }, Qt::QueuedConnection);
        }
        for (const Sink& sink : sinks)
            sink(text, level);

        if (!file.isEmpty()) {
            const QString line = QLatin1Char('[') +
                                 QLocale::system().toString(now.date(), QLocale::ShortFormat) +
                                 QLatin1Char(' ') + timeText(now) + QStringLiteral("] ") + text;
            if (!appendToFile(file, line)) {
                const QString failure =
                    m_lang.text(TextId::CannotWriteLogFile, QStringLiteral("Cannot wirte to the logfile!")) +
                    QLatin1Char('(') + file + QLatin1Char(')');
                // Also where no window shows the log (cron, ssh); said there once per log file.
                if (!m_fileFailureReported.exchange(true)) {
                    // exchange gives back the old value, so when several threads fail at once, one
                    // of them prints.
                    std::fprintf(stderr, "zuvo: %s\n", printableText(failure).toLocal8Bit().constData());
                    std::fflush(stderr);
                }
                // noFile is true here, so the failure line cannot fail on the file in turn and
                // recurse.
                writeLog(failure, true, Error);
            }
        }
    } catch (...) {
        // The log never stops the program.
    }
}

bool LogWriter::appendToFile(const QString& path, const QString& line)
{
    QMutexLocker lock(&m_mutex);
    QFile out;
    const int stream = standardStreamOf(path);
    bool opened;
    if (stream >= 0) {
        opened = out.open(stream, QIODevice::WriteOnly | QIODevice::Text, QFileDevice::DontCloseHandle);
    } else {
        out.setFileName(path);
        // A terminal, a pipe or a device has no end to append at: Qt's seek there fails and says
        // so on standard error before every line.
        const QFileInfo info(path);
        const bool sequential = info.exists() && !info.isFile();
        opened = out.open(sequential ? QIODevice::WriteOnly | QIODevice::Text
                                     : QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text);
    }
    if (!opened)
        return false;
    const QByteArray bytes = (line + QLatin1Char('\n')).toUtf8();
    const bool written = out.write(bytes) == bytes.size();
    out.close();
    return written && out.error() == QFileDevice::NoError;
}

void LogWriter::showLine(const QString& line)
{
    m_view.appendLine(line);
    emit lineShown(line);
}

QString LogWriter::logFile() const
{
    QMutexLocker lock(&m_mutex);
    return m_logFile;
}

void LogWriter::setLogFile(const QString& path)
{
    QMutexLocker lock(&m_mutex);
    m_logFile = path;
    // A new path may report its own failure on stderr once more.
    m_fileFailureReported = false;
    updateDebugWanted();
}

qint16 LogWriter::logLevel() const
{
    QMutexLocker lock(&m_mutex);
    return m_logLevel;
}

void LogWriter::setLogLevel(qint16 level)
{
    QMutexLocker lock(&m_mutex);
    m_logLevel = (level >= -2 && level <= 3) ? level : qint16(0);
    updateDebugWanted();
}

void LogWriter::addSink(Sink sink)
{
    QMutexLocker lock(&m_mutex);
    m_sinks.append(std::move(sink));
    updateDebugWanted();
}

void LogWriter::updateDebugWanted()
{
    // debug() reads this flag without the mutex, so each change of sinks, file or level must
    // recompute it. Without sinks, a file at level 0 gives false and at level -1 true.
    m_debugWanted = !m_sinks.isEmpty() || (!m_logFile.isEmpty() && m_logLevel <= Debug);
}
