#include "serve/replyorder.h"

quint64 ReplyOrder::reserve(QTcpSocket* socket)
{
    m_queues[socket].append(Place{++m_next, {}});
    return m_next;
}

void ReplyOrder::fill(QTcpSocket* socket, quint64 ticket, std::function<void()> send)
{
    const auto queue = m_queues.find(socket);
    if (queue == m_queues.end()) {
        send();
        return;
    }
    for (Place& place : *queue) {
        if (place.ticket == ticket)
            place.send = std::move(send);
    }
    // Sent from the front while ready; each send may add to or end this queue.
    while (true) {
        const auto current = m_queues.find(socket);
        if (current == m_queues.end() || current->isEmpty() || !current->first().send)
            break;
        const std::function<void()> next = current->takeFirst().send;
        if (current->isEmpty())
            m_queues.erase(current);
        next();
    }
}
