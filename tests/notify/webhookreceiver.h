#pragma once

#include "support/localwebserver.h"

#include <QByteArray>
#include <QHash>
#include <QList>

// A receiver of webhooks on 127.0.0.1: https with the test's certificate, or plain http. It
// records every request whole and answers with the next status of its script (then 200), or,
// while `silent`, never.
class WebhookReceiver
{
public:
    struct Request
    {
        QByteArray method;
        QByteArray target;
        QHash<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;
    };

    explicit WebhookReceiver(const QSslCertificate& certificate = QSslCertificate(),
                             const QSslKey& key = QSslKey())
        : m_server(
              certificate, key, [this](QTcpSocket* socket) { read(socket); },
              [this](QTcpSocket* socket) { m_buffers.remove(socket); })
    {}

    bool listen() { return m_server.listen(); }
    void close() { m_server.close(); }
    quint16 port() const { return m_server.port(); }
    QUrl url(const QString& pathAndQuery) const { return m_server.url(pathAndQuery); }

    QList<int> script;   // statuses of the next answers, in order
    QByteArray location; // sent with a 3xx answer
    bool silent = false;
    QList<Request> requests;

private:
    void read(QTcpSocket* socket)
    {
        QByteArray& buffer = m_buffers[socket];
        buffer += socket->readAll();
        for (;;) {
            const qsizetype end = buffer.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            Request request;
            const QList<QByteArray> lines = buffer.left(end).split('\n');
            const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
            request.method = first.value(0);
            request.target = first.value(1);
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const qsizetype colon = lines[i].indexOf(':');
                if (colon > 0)
                    request.headers.insert(lines[i].left(colon).trimmed().toLower(),
                                           lines[i].mid(colon + 1).trimmed());
            }
            const qsizetype length = request.headers.value("content-length").toLongLong();
            if (buffer.size() < end + 4 + length)
                return;
            request.body = buffer.mid(end + 4, length);
            buffer.remove(0, end + 4 + length);
            requests.append(request);
            if (silent)
                continue;
            const int status = script.isEmpty() ? 200 : script.takeFirst();
            QByteArray answer = "HTTP/1.1 " + QByteArray::number(status) + " Answer\r\nContent-Length: 2\r\n";
            if (status >= 300 && status < 400)
                answer += "Location: " + location + "\r\n";
            socket->write(answer + "\r\nok");
        }
    }

    // Before the server: its sockets still report their end while it is destroyed.
    QHash<QTcpSocket*, QByteArray> m_buffers;
    LocalWebServer m_server;
};
