#pragma once

#include <QHash>
#include <QList>

#include <functional>

class QTcpSocket;

// The answers of each connection leave in the order of its requests: an answer
// that is ready early (a quick one behind a shutdown still on its way) waits for
// those before it. Used on one thread.
class ReplyOrder
{
public:
    // A place for the answer of the connection's next request.
    quint64 reserve(QTcpSocket* socket);
    // The answer for `ticket`: `send` runs now if every answer before it has gone, else as soon as
    // they have. A connection that is no longer known (forgotten) gets it at once.
    void fill(QTcpSocket* socket, quint64 ticket, std::function<void()> send);
    // Whether answers of the connection are still on their way.
    bool waiting(QTcpSocket* socket) const { return m_queues.contains(socket); }
    // The connection has gone: what it waited for is sent at once when it comes (to nobody).
    void forget(QTcpSocket* socket) { m_queues.remove(socket); }

private:
    struct Place
    {
        quint64 ticket = 0;
        std::function<void()> send; // empty while the answer is on its way
    };
    QHash<QTcpSocket*, QList<Place>> m_queues;
    quint64 m_next = 0;
};
