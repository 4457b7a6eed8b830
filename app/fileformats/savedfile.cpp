#include "fileformats/savedfile.h"

#include "core/replacedfile.h"

SavedFile::SavedFile(const QString& fileName, qint64 maxBytes) : m_file(fileName), m_maxBytes(maxBytes)
{
    // Written in place, a save killed half-way would leave the only copy cut short.
    m_file.setDirectWriteFallback(false);
}

bool SavedFile::open(QString& reason)
{
    // The rename would put the new file where the device or FIFO was.
    reason = ReplacedFile::whyNotRegular(m_file.fileName());
    if (reason.isEmpty())
        reason = ReplacedFile::whyFolderUnwritable(m_file.fileName());
    if (!reason.isEmpty())
        return false;
    if (m_file.open(QIODevice::WriteOnly))
        return true;
    reason = m_file.errorString();
    return false;
}

bool SavedFile::commit(QString& reason)
{
    // QSaveFile::write only fills Qt's buffer. A flush that fails inside commit()
    // (a full disk) would not stop the rename, so it is done and checked here.
    if (!m_file.flush() || m_file.error() != QFileDevice::NoError) {
        cancel(reason);
        return false;
    }
    if (m_file.size() > m_maxBytes) {
        cancel(reason);
        reason = QStringLiteral("The file would be larger than %1 bytes, the most a hosts file may hold to "
                                "be opened again.")
                     .arg(m_maxBytes);
        return false;
    }
    if (m_file.commit())
        return true;
    reason = failure();
    return false;
}

void SavedFile::cancel(QString& reason)
{
    reason = failure();
    m_file.cancelWriting();
    // Closing removes the temporary file; the old file is untouched.
    m_file.commit();
}

int SavedFile::errorNumber() const
{
    return m_file.error() == QFileDevice::NoError ? QFileDevice::WriteError : m_file.error();
}

QString SavedFile::failure() const
{
    // A short write without an error is a full disk.
    return m_file.error() == QFileDevice::NoError
               ? QStringLiteral("Only part of the file could be written; the disk may be full.")
               : m_file.errorString();
}
