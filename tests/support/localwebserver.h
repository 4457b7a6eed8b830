/*
 * Runs a real TCP or TLS server in the test's own event loop and hands each connection's socket to
 * the caller's callbacks, which do the reading and answering. The constructor picks the scheme
 * from the certificate and wires the signals; a test then calls listen(), and only after that do
 * port() and url() give an address that can be reached. Accepting, reading and closing are driven
 * by signals, so the thread must keep its event loop running.
 */
#pragma once

#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <functional>
#include <memory>

// A web server on 127.0.0.1 for tests: https with the test's certificate, or plain http without one.
// What a connection sends goes to `readable`, which reads and answers on the socket; `closed` learns
// of a connection's end before the socket goes.
class LocalWebServer
{
public:
    using SocketHandler = std::function<void(QTcpSocket*)>;

    LocalWebServer(const QSslCertificate& certificate, const QSslKey& key, SocketHandler readable,
                   SocketHandler closed = {})
        : m_https(!certificate.isNull())
    {
        if (!m_https) {
            m_server = std::make_unique<QTcpServer>();
        } else {
            // Configured through its own type before the move, because QTcpServer has no
            // setSslConfiguration().
            auto tls = std::make_unique<QSslServer>();
            QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
            configuration.setLocalCertificate(certificate);
            configuration.setPrivateKey(key);
            // Clients are asked for no certificate of their own; they can still check this
            // server's.
            configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
            tls->setSslConfiguration(configuration);
            m_server = std::move(tls);
        }
        // For QSslServer this signal comes after the TLS handshake, so the callback gets a socket
        // that is already encrypted.
        QObject::connect(m_server.get(), &QTcpServer::pendingConnectionAvailable, m_server.get(),
                         [this, readable, closed] {
                             // Drains the queue, as several connections may be waiting by the time
                             // the slot runs.
                             while (QTcpSocket* socket = m_server->nextPendingConnection()) {
                                 QObject::connect(socket, &QTcpSocket::disconnected, socket,
                                                  [socket, closed] {
                                                      if (closed)
                                                          closed(socket);
                                                      // Deferred, because the socket is still emitting its
                                                      // own signal here.
                                                      socket->deleteLater();
                                                  });
                                 QObject::connect(socket, &QTcpSocket::readyRead, socket,
                                                  [socket, readable] { readable(socket); });
                                 // Bytes that came before readyRead was connected would raise no
                                 // signal, so the handler is called once at once and must cope
                                 // with finding nothing to read.
                                 readable(socket);
                             }
                         });
    }

    // No port is given, so the system picks a free one.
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

private:
    bool m_https;
    std::unique_ptr<QTcpServer> m_server;
};
