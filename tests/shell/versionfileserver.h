#pragma once

#include "support/localwebserver.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QTimer>

// A web server on 127.0.0.1 for the update check: https with the test's certificate, or plain
// http without one. Each path has a fixed answer; every request's path is recorded.
class VersionFileServer
{
public:
    enum class Special
    {
        EndlessChunks, // 200, chunked, never ending
        HugeLength,    // 200 announcing 10 MiB, a few bytes, then nothing
        Silent,        // never answers
    };

    explicit VersionFileServer(const QSslCertificate& certificate = QSslCertificate(),
                               const QSslKey& key = QSslKey())
        : m_server(
              certificate, key, [this](QTcpSocket* socket) { serve(socket); },
              [this](QTcpSocket* socket) { m_buffers.remove(socket); })
    {}

    bool listen() { return m_server.listen(); }
    QUrl url(const QString& path) const { return m_server.url(path); }

    void setFile(const QByteArray& path, const QByteArray& body)
    {
        m_answers.insert(path, "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " +
                                   QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    }
    void setRedirect(const QByteArray& path, const QUrl& target)
    {
        m_answers.insert(path, "HTTP/1.1 302 Found\r\nLocation: " + target.toEncoded() +
                                   "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    }
    void setSpecial(const QByteArray& path, Special special) { m_specials.insert(path, special); }

    QList<QByteArray> requestedPaths;

private:
    void serve(QTcpSocket* socket)
    {
        QByteArray& buffer = m_buffers[socket];
        buffer += socket->readAll();
        if (!buffer.contains("\r\n\r\n"))
            return;
        const QByteArray path = buffer.left(buffer.indexOf("\r\n")).split(' ').value(1);
        buffer.clear();
        requestedPaths.append(path);
        if (m_specials.contains(path)) {
            switch (m_specials.value(path)) {
            case Special::EndlessChunks: {
                socket->write(
                    "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nTransfer-Encoding: chunked\r\n\r\n");
                // Paced by a timer: writing from the socket's own signals would never yield.
                auto* pace = new QTimer(socket);
                QObject::connect(pace, &QTimer::timeout, socket, [socket] { writeChunk(socket); });
                pace->start(1);
                writeChunk(socket);
                return;
            }
            case Special::HugeLength:
                socket->write(
                    "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 10485760\r\n\r\n"
                    "Current Version=9.9.9\r\n");
                return;
            case Special::Silent:
                return;
            }
        }
        socket->write(m_answers.value(
            path, "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"));
        socket->disconnectFromHost();
    }

    static void writeChunk(QTcpSocket* socket)
    {
        if (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() < 64 * 1024)
            socket->write("1000\r\n" + QByteArray(0x1000, 'x') + "\r\n");
    }

    QHash<QByteArray, QByteArray> m_answers;
    QHash<QByteArray, Special> m_specials;
    // Before the server: its sockets still report their end while it is destroyed.
    QHash<QTcpSocket*, QByteArray> m_buffers;
    LocalWebServer m_server;
};
