#pragma once

#include <QByteArray>
#include <QHash>

// Reads one HTTP/1.1 response as its bytes arrive: status line, headers, and a body framed by
// Content-Length, chunks or the end of the connection.
class HttpResponse
{
public:
    explicit HttpResponse(qint64 maxBytes) : m_maxBytes(maxBytes) {}

    enum class State
    {
        Incomplete,
        Complete,
        Broken, // not HTTP, or larger than allowed
    };

    State feed(const QByteArray& bytes);
    // The connection ended: a body read until the end is then complete.
    State endOfStream();

    bool statusSeen() const { return m_status != 0; }
    int status() const { return m_status; }
    QByteArray header(const QByteArray& lowerCaseName) const { return m_headers.value(lowerCaseName); }
    const QByteArray& body() const { return m_body; }

private:
    State parse();
    bool parseHead(const QByteArray& head);
    State parseChunks();

    enum class Framing
    {
        Length,
        Chunked,
        UntilClose,
    };

    qint64 m_maxBytes;
    qint64 m_received = 0;
    QByteArray m_buffer;
    int m_status = 0;
    QHash<QByteArray, QByteArray> m_headers;
    Framing m_framing = Framing::UntilClose;
    qint64 m_length = 0;
    bool m_headDone = false;
    QByteArray m_body;
    State m_state = State::Incomplete;
};
