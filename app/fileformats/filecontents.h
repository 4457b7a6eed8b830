#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

class QFile;

// The whole of a file in memory, to be parsed. Large files go into a buffer
// of their own (see largebuffer.h) instead of the heap.
class FileContents
{
public:
    FileContents() = default;
    ~FileContents();
    FileContents(const FileContents&) = delete;
    FileContents& operator=(const FileContents&) = delete;

    // False with `error` set when the file cannot be read, is not a regular file (a FIFO,
    // a device, a folder, or a link to one) or is larger than `maxBytes`.
    bool read(const QString& path, qint64 maxBytes, QString& error);
    QByteArrayView bytes() const
    {
        return m_large ? QByteArrayView(m_large, m_size) : QByteArrayView(m_small);
    }

private:
    void release();
    bool readInSteps(QFile& file, qint64 maxBytes, QString& error);

    QByteArray m_small;
    char* m_large = nullptr;
    qsizetype m_size = 0;
    std::size_t m_reserved = 0;
};
