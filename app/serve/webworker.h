#pragma once

#include "serve/replyorder.h"
#include "serve/webserver.h"

#include <QAbstractHttpServer>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>

class ConnectionListener;
class QTcpSocket;

// One I/O thread of the web server: Qt's parser reads the requests of the
// connections its listener was given. GET /api/v1/hosts and /groups are
// answered here from the owner's published answers; every other request goes to the
// owner's thread and its answer comes back to be written here, in the order
// the requests came on their connection. Event streams started that way stay
// here and get what the owner sends to all streams.
class WebWorker : public QAbstractHttpServer
{
    Q_OBJECT
public:
    // Made on the owner's thread, then moved to its own with the listener.
    WebWorker(WebServer& owner, ConnectionListener* listener, const WebServer::Limits& limits);

    // On this worker's thread.
    void sendToStreams(const QByteArray& bytes);
    void endStreams(const QList<QByteArray>& validHashes);

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    void handOver(const WebServer::Call& call, QTcpSocket* socket);
    // `socket` is null when it has gone since.
    void deliver(const QPointer<QTcpSocket>& socket, const WebServer::Reply& reply, bool close);

    WebServer& m_owner;
    int m_streamIdleMs;
    int m_idleMs;
    qint64 m_maxStreamBacklog;
    QList<WebServer::Stream> m_streams;
    // Requests of a connection still with the owner: the next ones follow them there, and the
    // answers leave in order, also when the owner answers one later (a shutdown on its way).
    ReplyOrder m_order;
    QSet<QTcpSocket*> m_waitingLong; // waiting for an answer that comes later
};
