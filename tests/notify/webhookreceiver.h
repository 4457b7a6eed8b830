#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <memory>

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
    {
        if (certificate.isNull()) {
            m_server = std::make_unique<QTcpServer>();
        } else {
            auto tls = std::make_unique<QSslServer>();
            QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
            configuration.setLocalCertificate(certificate);
            configuration.setPrivateKey(key);
            configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
            tls->setSslConfiguration(configuration);
            m_server = std::move(tls);
        }
        m_https = !certificate.isNull();
        QObject::connect(m_server.get(), &QTcpServer::pendingConnectionAvailable, m_server.get(), [this] {
            while (QTcpSocket* socket = m_server->nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
                    m_buffers.remove(socket);
                    socket->deleteLater();
                });
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { read(socket); });
                read(socket);
            }
        });
    }

    bool listen() { return m_server->listen(QHostAddress::LocalHost); }
    void close() { m_server->close(); }
    quint16 port() const { return m_server->serverPort(); }

    QUrl url(const QString& pathAndQuery) const
    {
        return QUrl(QStringLiteral("%1://localhost:%2%3")
                        .arg(m_https ? QStringLiteral("https") : QStringLiteral("http"))
                        .arg(port())
                        .arg(pathAndQuery));
    }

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
    std::unique_ptr<QTcpServer> m_server;
    bool m_https = false;
};
