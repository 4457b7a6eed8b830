#pragma once

#include <QIODevice>

// A device that takes `limit` bytes and then fails every write, as a full
// disk does: write errors can be tested without root or a small file system.
class FailDevice : public QIODevice
{
public:
    explicit FailDevice(qint64 limit) : m_limit(limit) { open(QIODevice::WriteOnly); }

    QByteArray written() const { return m_written; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override
    {
        const qint64 room = m_limit - m_written.size();
        if (room <= 0) {
            setErrorString(QStringLiteral("No space left on device"));
            return -1;
        }
        // Part of a block fits, as on a disk that fills up in the middle of a write.
        const qint64 taken = qMin(room, size);
        m_written.append(data, taken);
        return taken;
    }

private:
    qint64 m_limit;
    QByteArray m_written;
};
