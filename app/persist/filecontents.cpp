#include "persist/filecontents.h"

#include "persist/largebuffer.h"

#include <QFile>

namespace {
// Below this, the heap is as quick.
constexpr qint64 LargeFile = qint64(4) << 20;
} // namespace

FileContents::~FileContents()
{
    release();
}

void FileContents::release()
{
    freeLargeBuffer(m_large, m_reserved);
    m_large = nullptr;
    m_size = 0;
    m_reserved = 0;
    m_small.clear();
}

bool FileContents::read(const QString& path, qint64 maxBytes, QString& error)
{
    release();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString();
        return false;
    }
    const qint64 size = file.size();
    if (size > maxBytes) {
        error = QStringLiteral("The file is too large.");
        return false;
    }
    // Files that report no size (pipes, /proc) are read as they come.
    if (size < LargeFile) {
        m_small = file.readAll();
        if (file.error() != QFileDevice::NoError || m_small.size() > maxBytes) {
            error = file.error() != QFileDevice::NoError ? file.errorString()
                                                         : QStringLiteral("The file is too large.");
            m_small.clear();
            return false;
        }
        return true;
    }
    m_large = allocateLargeBuffer(std::size_t(size), m_reserved);
    if (!m_large) {
        error = QStringLiteral("Not enough memory to read the file.");
        return false;
    }
    // A file that shrinks meanwhile gives what is there; one that grows, its first `size` bytes.
    while (m_size < size) {
        const qint64 got = file.read(m_large + m_size, size - m_size);
        if (got < 0) {
            error = file.errorString();
            release();
            return false;
        }
        if (got == 0)
            break;
        m_size += got;
    }
    return true;
}
