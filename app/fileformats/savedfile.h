#pragma once

#include <QSaveFile>
#include <QString>

// A hosts file being replaced: written to a temporary file beside it that takes the old one's
// place only when every byte reached the disk. The old file is never rewritten in place: where
// its folder cannot take the temporary file, or it is no regular file (a link to a device, a
// FIFO), the save is refused with the reason and the old file stays as it was.
class SavedFile
{
public:
    // A file larger than `maxBytes` is not committed: it could never be read again.
    SavedFile(const QString& fileName, qint64 maxBytes);

    // False with `reason` set when the file cannot be replaced safely or not be opened for writing.
    bool open(QString& reason);
    QIODevice& device() { return m_file; }
    // Flushes, checks (also the size) and then replaces the old file. On failure the old
    // file stays as it was, the temporary one is removed and `reason` says why.
    bool commit(QString& reason);
    // Drops what was written; the old file stays.
    void cancel(QString& reason);
    // The error number of the last failure, for the error report.
    int errorNumber() const;

private:
    QString failure() const;

    QSaveFile m_file;
    qint64 m_maxBytes;
};
