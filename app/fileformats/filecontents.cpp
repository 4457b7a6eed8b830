#include "fileformats/filecontents.h"

#include "fileformats/largebuffer.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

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

bool FileContents::readInSteps(QFile& file, qint64 maxBytes, QString& error)
{
    constexpr qint64 step = qint64(64) << 10;
    for (;;) {
        const qint64 room = maxBytes + 1 - m_small.size();
        if (room <= 0) {
            error = QStringLiteral("The file is too large.");
            return false;
        }
        const qsizetype have = m_small.size();
        const qsizetype want = qsizetype(std::min(step, room));
        if (m_small.capacity() < have + want)
            m_small.reserve(
                qsizetype(std::min<qint64>(maxBytes + 1, std::max(have + want, 2 * m_small.capacity()))));
        m_small.resize(have + want);
        const qint64 got = file.read(m_small.data() + have, want);
        if (got < 0) {
            error = file.errorString();
            return false;
        }
        m_small.resize(have + qsizetype(got));
        if (got == 0)
            return true;
    }
}

bool FileContents::read(const QString& path, qint64 maxBytes, QString& error)
{
    release();
    // Asked before opening: a FIFO blocks open() until someone writes to it, and a device such
    // as /dev/zero never ends. Links are followed, so a link to one of them is refused too.
    const QFileInfo info(path);
    if (info.exists() && !info.isFile()) {
        error = QStringLiteral("Not a regular file.");
        return false;
    }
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
    // Files that report no size (/proc) are read as they come, in steps, up to the limit:
    // one that grows while it is read must not fill the memory.
    if (size < LargeFile) {
        if (!readInSteps(file, maxBytes, error)) {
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
