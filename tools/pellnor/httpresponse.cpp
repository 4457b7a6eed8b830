#include "httpresponse.h"

#include <QList>

HttpResponse::State HttpResponse::feed(const QByteArray& bytes)
{
    if (m_state != State::Incomplete)
        return m_state;
    m_received += bytes.size();
    if (m_received > m_maxBytes)
        return m_state = State::Broken;
    m_buffer += bytes;
    return m_state = parse();
}

HttpResponse::State HttpResponse::endOfStream()
{
    if (m_state == State::Incomplete && m_headDone && m_framing == Framing::UntilClose) {
        m_body += m_buffer;
        m_buffer.clear();
        m_state = State::Complete;
    }
    return m_state;
}

HttpResponse::State HttpResponse::parse()
{
    // Interim answers ("100 Continue") come before the real one; a loop, since a server may send
    // as many as the cap holds.
    while (!m_headDone) {
        const qsizetype end = m_buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return State::Incomplete;
        if (!parseHead(m_buffer.left(end)))
            return State::Broken;
        m_buffer.remove(0, end + 4);
        m_headDone = !(m_status >= 100 && m_status < 200);
        if (!m_headDone) {
            m_status = 0;
            m_headers.clear();
        }
    }
    switch (m_framing) {
    case Framing::Length:
        if (m_buffer.size() < m_length)
            return State::Incomplete;
        m_body = m_buffer.left(m_length);
        return State::Complete;
    case Framing::Chunked:
        return parseChunks();
    case Framing::UntilClose:
        return State::Incomplete;
    }
    return State::Broken;
}

bool HttpResponse::parseHead(const QByteArray& head)
{
    // Each head frames its own body: nothing of an interim answer's carries over.
    m_framing = Framing::UntilClose;
    m_length = 0;
    const QList<QByteArray> lines = head.split('\n');
    const QList<QByteArray> statusLine = lines.first().trimmed().split(' ');
    if (statusLine.size() < 2 || !statusLine.first().startsWith("HTTP/1."))
        return false;
    bool ok = false;
    m_status = statusLine.at(1).toInt(&ok);
    if (!ok || m_status < 100 || m_status > 999)
        return false;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon <= 0)
            return false;
        m_headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
    }
    if (m_headers.value("transfer-encoding").toLower().contains("chunked")) {
        m_framing = Framing::Chunked;
    } else if (m_headers.contains("content-length")) {
        m_framing = Framing::Length;
        m_length = m_headers.value("content-length").toLongLong(&ok);
        if (!ok || m_length < 0 || m_length > m_maxBytes)
            return false;
    } else if (m_status == 204 || m_status == 304) {
        m_framing = Framing::Length;
        m_length = 0;
    }
    return true;
}

HttpResponse::State HttpResponse::parseChunks()
{
    for (;;) {
        const qsizetype lineEnd = m_buffer.indexOf("\r\n");
        if (lineEnd < 0)
            return State::Incomplete;
        bool ok = false;
        const qint64 size = m_buffer.left(lineEnd).split(';').first().trimmed().toLongLong(&ok, 16);
        if (!ok || size < 0 || size > m_maxBytes)
            return State::Broken;
        if (size == 0)
            return State::Complete; // trailers are of no interest
        if (m_buffer.size() < lineEnd + 2 + size + 2)
            return State::Incomplete;
        m_body += m_buffer.mid(lineEnd + 2, size);
        m_buffer.remove(0, lineEnd + 2 + size + 2);
    }
}
