/*
 * Resolves queued IPv4 addresses on up to 16 detached threads and posts each answer back to the
 * owner's event loop. The queue, the thread count and the owner pointer sit in a block that the
 * owner and the threads hold jointly, so it outlives whichever ends first. Its mutex guards all
 * three, while the count of pending look-ups is changed only outside the worker threads.
 */
#include "scanner/reversenames.h"

#include "core/sockets.h"

#include <QHostAddress>
#include <QMetaObject>
#include <QMutex>
#include <QPointer>
#include <QQueue>
#include <QtEndian>

#include <system_error>
#include <thread>

namespace {
// Look-ups mostly wait on the name server; a few threads cover a /24 quickly.
constexpr int MaxLookupThreads = 16;
} // namespace

struct ReverseNames::Shared
{
    QMutex mutex;
    ReverseNames* owner = nullptr; // null once the owner is gone
    QQueue<QString> queue;
    int threads = 0;
};

ReverseNames::ReverseNames(QObject* parent) : QObject(parent), m_shared(std::make_shared<Shared>())
{
    m_shared->owner = this;
}

ReverseNames::~ReverseNames()
{
    // Waits for a thread that is just posting an answer; after that, threads find no owner and
    // end.
    QMutexLocker lock(&m_shared->mutex);
    m_shared->owner = nullptr;
    m_shared->queue.clear();
}

QString ReverseNames::nameOf(const QString& address)
{
    QHostAddress host;
    if (!host.setAddress(address) || host.protocol() != QAbstractSocket::IPv4Protocol)
        return address;
    const QString name = platform_sockets::reverseIPv4(qToBigEndian(host.toIPv4Address())).trimmed();
    return name.isEmpty() ? address : name;
}

void ReverseNames::lookUp(const QString& address)
{
    ++m_pending;
    QMutexLocker lock(&m_shared->mutex);
    m_shared->queue.enqueue(address);
    if (m_shared->threads >= MaxLookupThreads)
        return;
    std::shared_ptr<Shared> shared = m_shared;
    try {
        // Detached: a look-up stuck in the name server must not hold up closing the window.
        std::thread([shared] {
            for (;;) {
                QString next;
                {
                    QMutexLocker lock(&shared->mutex);
                    if (shared->queue.isEmpty() || !shared->owner) {
                        // Leaving is counted under the lock that saw the queue empty, so lookUp()
                        // cannot rely on a thread about to end.
                        --shared->threads;
                        return;
                    }
                    next = shared->queue.dequeue();
                }
                const QString name = nameOf(next);
                // Held while posting, so the owner cannot be destroyed between the check and the
                // call.
                QMutexLocker lock(&shared->mutex);
                if (ReverseNames* owner = shared->owner)
                    QMetaObject::invokeMethod(
                        owner, [owner, next, name] { owner->deliver(next, name); }, Qt::QueuedConnection);
            }
        }).detach();
        // The new thread needs the mutex held here before it can count itself out, so the count
        // cannot drop first.
        ++m_shared->threads;
    } catch (const std::system_error&) {
        // No thread to spare: the threads already running take the queue.
        if (m_shared->threads == 0) {
            // The last entry is the address just added, as the lock was held throughout. It is
            // looked up from this object's event loop instead, so resolved() is not emitted inside
            // lookUp().
            m_shared->queue.removeLast();
            lock.unlock();
            QMetaObject::invokeMethod(
                this, [this, address] { deliver(address, nameOf(address)); }, Qt::QueuedConnection);
        }
    }
}

void ReverseNames::deliver(const QString& address, const QString& name)
{
    // Lowered before the signal, so a slot that sees pending() at 0 knows this was the last
    // answer.
    --m_pending;
    emit resolved(address, name);
}
