#include "serve/webworker.h"

#include "serve/connectionlistener.h"

#include <QTcpSocket>

WebWorker::WebWorker(WebServer& owner, ConnectionListener* listener, const WebServer::Limits& limits)
    : m_owner(owner), m_streamIdleMs(limits.keepAliveMs * 3), m_idleMs(limits.connections.idleMs),
      m_maxStreamBacklog(limits.maxStreamBacklog)
{
    bind(listener);
#if defined(QT_WEBSOCKETS_LIB)
    // The parser takes WebSocket upgrades on its own; none is wanted, so none may pile up.
    connect(this, &QAbstractHttpServer::newWebSocketConnection, this, [this] {
        while (hasPendingWebSocketConnections())
            nextPendingWebSocketConnection().reset();
    });
#endif
}

bool WebWorker::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket)
{
    const ConnectionListener::Handling handling(socket);
    const WebServer::Call call = WebServer::Call::of(request, ConnectionListener::requestHandled(socket));
    if (!m_order.waiting(socket)) {
        const QByteArray bytes = m_owner.answerHere(call);
        if (!bytes.isEmpty()) {
            socket->write(bytes);
            if (call.close)
                socket->disconnectFromHost();
            return true;
        }
    }
    handOver(call, socket);
    return true;
}

void WebWorker::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket)
{
    // Never reached: handleRequest answers every request itself.
    Q_UNUSED(request);
    socket->abort();
}

void WebWorker::handOver(const WebServer::Call& call, QTcpSocket* socket)
{
    const quint64 ticket = m_order.reserve(socket);
    WebServer* owner = &m_owner;
    const QPointer<QTcpSocket> guarded(socket);
    // The owner outlives this worker's thread, and sends nothing here once the worker has stopped;
    // this worker lives until its thread ends, which the owner waits for before it goes.
    QMetaObject::invokeMethod(
        owner,
        [this, owner, call, socket, guarded, ticket] {
            owner->answerHandedOver(
                call, [this, socket, guarded, ticket, close = call.close](const WebServer::Reply& reply) {
                    QMetaObject::invokeMethod(
                        this,
                        [this, socket, guarded, ticket, reply, close] {
                            if (reply.later) {
                                // Nothing to send yet: the connection waits for it.
                                if (guarded) {
                                    m_waitingLong.insert(socket);
                                    ConnectionListener::setIdleTime(guarded, WebServer::LaterIdleMs);
                                }
                                return;
                            }
                            m_order.fill(socket, ticket,
                                         [this, guarded, reply, close] { deliver(guarded, reply, close); });
                        },
                        Qt::QueuedConnection);
                });
        },
        Qt::QueuedConnection);
}

void WebWorker::deliver(const QPointer<QTcpSocket>& socket, const WebServer::Reply& reply, bool close)
{
    if (reply.stream) {
        if (!socket) {
            --m_owner.m_workerStreams;
            return;
        }
        WebServer::beginStream(socket, m_streamIdleMs);
        m_streams.append({socket, reply.tokenHash});
        connect(socket, &QObject::destroyed, this, [this] {
            m_streams.removeIf([](const WebServer::Stream& stream) { return !stream.socket; });
            --m_owner.m_workerStreams;
        });
        return;
    }
    if (!socket)
        return;
    // A connection that waited for a later answer is idle-timed as any other again.
    if (m_waitingLong.remove(socket.data()))
        ConnectionListener::setIdleTime(socket, m_idleMs);
    socket->write(reply.bytes);
    if (close)
        socket->disconnectFromHost();
}

void WebWorker::sendToStreams(const QByteArray& bytes)
{
    WebServer::writeToStreams(m_streams, bytes, m_maxStreamBacklog);
}

void WebWorker::endStreams(const QList<QByteArray>& validHashes)
{
    WebServer::endStreams(m_streams, validHashes);
}
