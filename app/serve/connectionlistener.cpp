#include "serve/connectionlistener.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QSslSocket>
#include <QTimer>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#else
#include <winsock2.h>
#endif

namespace {
// Kept on each socket: its idle timer and the bytes of the request being read.
class ConnectionGuard : public QObject
{
public:
    ConnectionGuard(QTcpSocket* socket, const ConnectionListener::Limits& limits)
        : QObject(socket), m_socket(socket), m_limit(limits.requestLimit), m_idleMs(limits.idleMs)
    {
        setObjectName(QStringLiteral("connectionGuard"));
        m_idle.setSingleShot(true);
        connect(&m_idle, &QTimer::timeout, this, &ConnectionGuard::onIdleTimer);
        // Connected before the parser's own slot, so a request is measured before it is read.
        connect(socket, &QTcpSocket::readyRead, this, &ConnectionGuard::onReadyRead);
        connect(socket, &QTcpSocket::bytesWritten, this, [this] { m_lastActivity.start(); });
        connect(socket, &QTcpSocket::disconnected, this, &ConnectionGuard::onDisconnected);
        m_lastActivity.start();
        m_idle.start(m_idleMs);
    }

    void resetRequest() { m_requestBytes = 0; }
    void setHandling(bool handling)
    {
        m_handling = handling;
        if (!handling && m_socket->state() == QAbstractSocket::UnconnectedState)
            m_socket->deleteLater();
    }
    // A connection that closes while its request is being answered stays until the answer is done,
    // so that the code answering it never holds a deleted socket.
    void onDisconnected()
    {
        if (!m_handling)
            m_socket->deleteLater();
    }
    void setIdleTime(int milliseconds)
    {
        m_idleMs = milliseconds;
        m_lastActivity.start();
        m_idle.start(m_idleMs);
    }

private:
    // Activity only notes the time: restarting the timer on every read and write would cost more than
    // the rest of a small request. The timer looks when it fires and waits for the rest if there was some.
    void onIdleTimer()
    {
        const qint64 idle = m_lastActivity.elapsed();
        if (idle >= m_idleMs)
            m_socket->abort();
        else
            m_idle.start(int(m_idleMs - idle));
    }

    void onReadyRead()
    {
        m_lastActivity.start();
        m_requestBytes += m_socket->bytesAvailable();
        if (m_requestBytes <= m_limit)
            return;
        // The answer fits the kernel's buffer; the rest of the request is never read.
        const QByteArray body = R"({"error":"request too large"})";
        m_socket->write("HTTP/1.1 413 Content Too Large\r\nContent-Type: application/json; charset=utf-8\r\n"
                        "Content-Length: " +
                        QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
        m_socket->flush();
        m_socket->abort();
    }

    QTcpSocket* m_socket;
    bool m_handling = false;
    qint64 m_limit;
    qint64 m_requestBytes = 0;
    int m_idleMs;
    QElapsedTimer m_lastActivity;
    QTimer m_idle;
};

ConnectionGuard* guardOf(QTcpSocket* socket)
{
    return socket ? socket->findChild<ConnectionGuard*>(QStringLiteral("connectionGuard"),
                                                        Qt::FindDirectChildrenOnly)
                  : nullptr;
}

void closeHandle(qintptr handle)
{
#ifdef Q_OS_UNIX
    ::close(int(handle));
#else
    ::closesocket(SOCKET(handle));
#endif
}
} // namespace

ConnectionListener::ConnectionListener(Limits limits, QObject* parent) : QTcpServer(parent), m_limits(limits)
{}

ConnectionListener::~ConnectionListener() = default;

ConnectionListener::Handling::Handling(QTcpSocket* socket) : m_socket(socket)
{
    if (ConnectionGuard* guard = guardOf(socket)) {
        guard->resetRequest();
        guard->setHandling(true);
    }
}

ConnectionListener::Handling::~Handling()
{
    if (ConnectionGuard* guard = guardOf(m_socket))
        guard->setHandling(false);
}

void ConnectionListener::setIdleTime(QTcpSocket* socket, int milliseconds)
{
    if (ConnectionGuard* guard = guardOf(socket))
        guard->setIdleTime(milliseconds);
}

ConnectionListener* ConnectionListener::makeWorker()
{
    auto* worker = new ConnectionListener(m_limits);
    worker->m_tls = m_tls;
    worker->m_open = m_open;
    worker->m_handedOnly = true;
#ifdef Q_OS_UNIX
    // Qt's HTTP server reads only from a listening server: the worker gets a copy of this socket,
    // on which it never accepts. Closed on exec as the original is, or a plug-in's child process
    // would keep the port.
    if (const int copy = ::fcntl(int(socketDescriptor()), F_DUPFD_CLOEXEC, 0);
        copy >= 0 && !worker->setSocketDescriptor(copy))
        ::close(copy);
    worker->pauseAccepting();
#endif
    m_workers.append(worker);
    return worker;
}

void ConnectionListener::countChanged(int delta)
{
    emit connectionCountChanged(m_open->fetch_add(delta) + delta);
}

void ConnectionListener::incomingConnection(qintptr handle)
{
    // Full: the newcomer is closed at once rather than kept waiting in memory.
    if (m_open->load() >= m_limits.maxConnections) {
        closeHandle(handle);
        return;
    }
    // Counted here, before the hand-over, so a burst cannot pass the cap while workers are busy.
    countChanged(1);
    const qsizetype turn = m_turn;
    m_turn = (m_turn + 1) % (m_workers.size() + 1);
    if (turn == 0) {
        adopt(handle);
        return;
    }
    ConnectionListener* worker = m_workers.at(turn - 1);
    QMetaObject::invokeMethod(
        worker, [worker, handle] { worker->adopt(handle); }, Qt::QueuedConnection);
}

void ConnectionListener::adopt(qintptr handle)
{
    QTcpSocket* socket = nullptr;
    if (m_tls) {
        auto* ssl = new QSslSocket(this);
        if (!ssl->setSocketDescriptor(handle)) {
            delete ssl;
            closeHandle(handle);
            countChanged(-1);
            return;
        }
        ssl->setSslConfiguration(*m_tls);
        socket = ssl;
    } else {
        socket = new QTcpSocket(this);
        if (!socket->setSocketDescriptor(handle)) {
            delete socket;
            closeHandle(handle);
            countChanged(-1);
            return;
        }
    }
    // Answers are written whole at once: Nagle's wait for the client's (delayed) acknowledgement
    // would hold the last part of every larger answer back by up to 40 ms.
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    connect(socket, &QObject::destroyed, this, [this] { countChanged(-1); });
    watch(socket);
    if (auto* ssl = qobject_cast<QSslSocket*>(socket)) {
        // Handed to the parser once the handshake is through; a failed one just closes.
        connect(ssl, &QSslSocket::encrypted, this, [this, ssl] { addPendingConnection(ssl); });
        connect(ssl, &QSslSocket::sslErrors, ssl, [ssl] { ssl->abort(); });
        connect(ssl, &QSslSocket::errorOccurred, ssl, [ssl] {
            if (!ssl->isEncrypted())
                ssl->abort();
        });
        ssl->startServerEncryption();
    } else {
        addPendingConnection(socket);
    }
}

void ConnectionListener::addPendingConnection(QTcpSocket* socket)
{
    QTcpServer::addPendingConnection(socket);
    // Taking a connection turns accepting on again.
    if (m_handedOnly)
        pauseAccepting();
}

void ConnectionListener::watch(QTcpSocket* socket)
{
    new ConnectionGuard(socket, m_limits);
}
