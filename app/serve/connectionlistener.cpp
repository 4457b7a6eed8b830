#include "serve/connectionlistener.h"

#include <QElapsedTimer>
#include <QHash>
#include <QMutex>
#include <QPointer>
#include <QSslSocket>
#include <QTimer>

#include <algorithm>
#include <cctype>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#else
#include <winsock2.h>
#include <ws2tcpip.h>
#endif

namespace {
using Persistence = ConnectionListener::Persistence;

// The tokens of a list-valued header ("keep-alive, Upgrade"), trimmed and in lower case.
QList<QByteArray> tokensOf(const QByteArray& value)
{
    QList<QByteArray> tokens;
    for (const QByteArray& token : value.split(','))
        tokens.append(token.trimmed().toLower());
    return tokens;
}

// Kept on each socket: its idle timer, and the framing of its requests, read from the bytes as they
// come and before the parser reads them. Where the two could read a request differently (a body
// framed twice, two lengths) the request is refused: a request hidden in another's body could pass
// every check of the one it hides in.
class ConnectionGuard : public QObject
{
public:
    ConnectionGuard(QTcpSocket* socket, const ConnectionListener::Limits& limits)
        : QObject(socket), m_socket(socket), m_limits(limits), m_idleMs(limits.idleMs)
    {
        setObjectName(QStringLiteral("connectionGuard"));
        m_idle.setSingleShot(true);
        connect(&m_idle, &QTimer::timeout, this, &ConnectionGuard::onIdleTimer);
        m_deadline.setSingleShot(true);
        connect(&m_deadline, &QTimer::timeout, this,
                [this] { refuse(408, "Request Timeout", "the request did not arrive in time"); });
        // Connected before the parser's own slot, so a request is measured before it is read.
        connect(socket, &QTcpSocket::readyRead, this, &ConnectionGuard::onReadyRead);
        connect(socket, &QTcpSocket::bytesWritten, this, [this] { m_lastActivity.start(); });
        connect(socket, &QTcpSocket::disconnected, this, &ConnectionGuard::onDisconnected);
        m_lastActivity.start();
        m_idle.start(m_idleMs);
    }

    // Once the parser's slot is connected: after it has read, what is left has been looked at.
    void followParser()
    {
        connect(m_socket, &QTcpSocket::readyRead, this, [this] { m_seen = m_socket->bytesAvailable(); });
    }

    Persistence takeRequest()
    {
        return m_complete.isEmpty() ? Persistence::KeepAlive : m_complete.takeFirst();
    }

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
    enum class Part
    {
        Head,
        Body,
        ChunkSize,
        ChunkData,
        ChunkEnd,
        Trailer,
    };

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
        // The parser leaves the requests after the one it read where they are, and says so again:
        // only the bytes behind those are new.
        const qint64 available = m_socket->bytesAvailable();
        const qint64 fresh = available - m_seen;
        m_seen = available;
        if (fresh > 0) {
            const QByteArray buffered = m_socket->peek(available);
            scan(QByteArrayView(buffered).last(fresh));
        }
    }

    void scan(QByteArrayView bytes);
    // Reads the head in m_head: false when the request was refused.
    bool readHead();
    // A line of a chunked body into m_line; true once it is whole (`bytes` moves past what it took).
    bool takeLine(QByteArrayView& bytes);
    void startRequest();
    void finishRequest();
    void refuse(int status, const QByteArray& reason, const QByteArray& message);

    QTcpSocket* m_socket;
    bool m_handling = false;
    ConnectionListener::Limits m_limits;
    int m_idleMs;
    QElapsedTimer m_lastActivity;
    QTimer m_idle;
    QTimer m_deadline;
    QElapsedTimer m_started; // since the request's first byte
    qint64 m_seen = 0;       // bytes at the front of the socket's buffer looked at already
    Part m_part = Part::Head;
    QByteArray m_head;
    QByteArray m_line;
    qint64 m_remaining = 0; // of the body or the chunk
    qint64 m_requestBytes = 0;
    Persistence m_persistence = Persistence::KeepAlive;
    QList<Persistence> m_complete; // of the requests read whole that the parser has not taken yet
};

void ConnectionGuard::scan(QByteArrayView bytes)
{
    while (!bytes.isEmpty()) {
        if (m_part == Part::Head) {
            // Blank lines before a request line are passed over, by the parser as here; they still
            // start the clock, or a client could hold its connection with them.
            if (m_requestBytes == 0)
                startRequest();
            if (m_head.isEmpty()) {
                while (!bytes.isEmpty() && (bytes.front() == '\r' || bytes.front() == '\n')) {
                    bytes = bytes.sliced(1);
                    ++m_requestBytes;
                }
            }
            // The head ends with a blank line ("\r\n" or "\n"), which may begin in bytes that came before.
            const auto before = [&](qsizetype i, qsizetype back) {
                const qsizetype at = i - back;
                return at >= 0 ? bytes[at] : (m_head.size() + at >= 0 ? m_head[m_head.size() + at] : '\0');
            };
            qsizetype end = -1;
            for (qsizetype i = 0; i < bytes.size() && end < 0; ++i) {
                if (bytes[i] == '\n' &&
                    (before(i, 1) == '\n' || (before(i, 1) == '\r' && before(i, 2) == '\n')))
                    end = i + 1;
            }
            const qsizetype taken = end < 0 ? bytes.size() : end;
            m_head += bytes.first(taken);
            m_requestBytes += taken;
            bytes = bytes.sliced(taken);
            if (m_requestBytes > m_limits.requestLimit) {
                refuse(413, "Content Too Large", "request too large");
                return;
            }
            if (end < 0)
                return;
            if (!readHead())
                return;
            m_head.clear();
            if (m_part == Part::Head)
                finishRequest();
            continue;
        }
        if (m_part == Part::Body || m_part == Part::ChunkData) {
            const qint64 taken = std::min<qint64>(m_remaining, bytes.size());
            m_remaining -= taken;
            m_requestBytes += taken;
            bytes = bytes.sliced(taken);
            if (m_requestBytes > m_limits.requestLimit) {
                refuse(413, "Content Too Large", "request too large");
                return;
            }
            if (m_remaining == 0) {
                if (m_part == Part::Body)
                    finishRequest();
                else
                    m_part = Part::ChunkEnd;
            }
            continue;
        }
        if (!takeLine(bytes))
            return;
        const QByteArray line = m_line.endsWith("\r\n") ? m_line.chopped(2) : m_line.chopped(1);
        m_line.clear();
        if (m_part == Part::ChunkEnd) {
            if (!line.isEmpty()) {
                refuse(400, "Bad Request", "a chunk is longer than its size says");
                return;
            }
            m_part = Part::ChunkSize;
        } else if (m_part == Part::ChunkSize) {
            const qsizetype extension = line.indexOf(';');
            const QByteArray digits = (extension < 0 ? line : line.first(extension)).trimmed();
            bool ok =
                !digits.isEmpty() && digits.size() <= 8 &&
                std::all_of(digits.begin(), digits.end(), [](char c) { return std::isxdigit(uchar(c)); });
            const qint64 size = ok ? digits.toLongLong(&ok, 16) : 0;
            if (!ok) {
                refuse(400, "Bad Request", "a chunk size is not a number");
                return;
            }
            m_remaining = size;
            m_part = size == 0 ? Part::Trailer : Part::ChunkData;
        } else if (line.isEmpty()) {
            finishRequest();
        } else {
            // Qt's parser loses the request behind a trailer; nothing here needs one.
            refuse(400, "Bad Request", "trailer fields are not taken");
            return;
        }
    }
}

bool ConnectionGuard::takeLine(QByteArrayView& bytes)
{
    const qsizetype newline = bytes.indexOf('\n');
    const qsizetype taken = newline < 0 ? bytes.size() : newline + 1;
    m_line += bytes.first(taken);
    m_requestBytes += taken;
    bytes = bytes.sliced(taken);
    if (m_requestBytes > m_limits.requestLimit) {
        refuse(413, "Content Too Large", "request too large");
        return false;
    }
    return newline >= 0;
}

bool ConnectionGuard::readHead()
{
    QList<QByteArray> lines = m_head.trimmed().split('\n');
    const QList<QByteArray> requestLine = lines.takeFirst().trimmed().split(' ');
    const bool http10 = requestLine.last() == "HTTP/1.0";
    QList<QByteArray> lengths;
    QList<QByteArray> codings;
    bool keepAlive = false;
    bool close = false;
    for (const QByteArray& line : std::as_const(lines)) {
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = line.first(colon).trimmed().toLower();
        const QByteArray value = line.sliced(colon + 1).trimmed();
        // A list in one Content-Length ("5, 5") is not read as a number below: Qt's parser refuses it too.
        if (name == "content-length") {
            lengths.append(value);
        } else if (name == "transfer-encoding") {
            codings += tokensOf(value);
        } else if (name == "connection") {
            const QList<QByteArray> options = tokensOf(value);
            close = close || options.contains("close");
            keepAlive = keepAlive || options.contains("keep-alive");
        }
    }
    bool framedTwice = !lengths.isEmpty() && !codings.isEmpty();
    for (const QByteArray& length : std::as_const(lengths))
        framedTwice = framedTwice || length != lengths.first();
    if (framedTwice) {
        refuse(400, "Bad Request", "the length of the body is given twice");
        return false;
    }
    m_persistence = close || (http10 && !keepAlive) ? Persistence::Close
                    : http10                        ? Persistence::KeepAliveAsked
                                                    : Persistence::KeepAlive;
    if (!codings.isEmpty()) {
        // Only chunked is read here, and it must come last, or the body has no end.
        if (codings.last() != "chunked" || codings.count("chunked") != 1) {
            refuse(400, "Bad Request", "the body must be chunked");
            return false;
        }
        m_part = Part::ChunkSize;
        m_deadline.start(int(std::max<qint64>(0, m_limits.requestMs - m_started.elapsed())));
        return true;
    }
    if (!lengths.isEmpty()) {
        const QByteArray& length = lengths.first();
        bool ok = !length.isEmpty() && length.size() <= 18 &&
                  std::all_of(length.begin(), length.end(), [](char c) { return c >= '0' && c <= '9'; });
        const qint64 size = ok ? length.toLongLong(&ok) : 0;
        if (!ok) {
            refuse(400, "Bad Request", "the length of the body is not a number");
            return false;
        }
        if (m_requestBytes + size > m_limits.requestLimit) {
            refuse(413, "Content Too Large", "request too large");
            return false;
        }
        if (size > 0) {
            m_remaining = size;
            m_part = Part::Body;
            m_deadline.start(int(std::max<qint64>(0, m_limits.requestMs - m_started.elapsed())));
        }
    }
    return true;
}

void ConnectionGuard::startRequest()
{
    m_started.start();
    m_deadline.start(m_limits.headMs);
}

void ConnectionGuard::finishRequest()
{
    m_deadline.stop();
    m_complete.append(m_persistence);
    m_part = Part::Head;
    m_requestBytes = 0;
    m_persistence = Persistence::KeepAlive;
}

void ConnectionGuard::refuse(int status, const QByteArray& reason, const QByteArray& message)
{
    // The parser must not read what is refused, nor from the closed socket after it.
    disconnect(m_socket, &QTcpSocket::readyRead, nullptr, nullptr);
    m_deadline.stop();
    // The answer fits the kernel's buffer; the rest of the request is never read.
    const QByteArray body = R"({"error":")" + message + R"("})";
    m_socket->write("HTTP/1.1 " + QByteArray::number(status) + ' ' + reason +
                    "\r\nContent-Type: application/json; charset=utf-8\r\nContent-Length: " +
                    QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    m_socket->flush();
    m_socket->abort();
}

ConnectionGuard* guardOf(QTcpSocket* socket)
{
    return socket ? socket->findChild<ConnectionGuard*>(QStringLiteral("connectionGuard"),
                                                        Qt::FindDirectChildrenOnly)
                  : nullptr;
}

// The client's address of an accepted connection; an IPv4 client of an IPv6 socket as IPv4.
QHostAddress peerOf(qintptr handle)
{
    sockaddr_storage address{};
#ifdef Q_OS_UNIX
    socklen_t size = sizeof(address);
    if (::getpeername(int(handle), reinterpret_cast<sockaddr*>(&address), &size) != 0)
        return {};
#else
    int size = sizeof(address);
    if (::getpeername(SOCKET(handle), reinterpret_cast<sockaddr*>(&address), &size) != 0)
        return {};
#endif
    QHostAddress peer(reinterpret_cast<const sockaddr*>(&address));
    bool isIpv4 = false;
    if (const quint32 ipv4 = peer.toIPv4Address(&isIpv4); isIpv4)
        peer = QHostAddress(ipv4);
    return peer;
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

struct ConnectionListener::AddressCounts
{
    QMutex lock; // the workers release their connections on their threads
    QHash<QHostAddress, int> open;
};

ConnectionListener::ConnectionListener(Limits limits, QObject* parent)
    : QTcpServer(parent), m_limits(limits), m_peers(std::make_shared<AddressCounts>())
{}

ConnectionListener::~ConnectionListener() = default;

ConnectionListener::Handling::Handling(QTcpSocket* socket) : m_socket(socket)
{
    if (ConnectionGuard* guard = guardOf(socket))
        guard->setHandling(true);
}

ConnectionListener::Handling::~Handling()
{
    if (ConnectionGuard* guard = guardOf(m_socket))
        guard->setHandling(false);
}

ConnectionListener::Persistence ConnectionListener::requestHandled(QTcpSocket* socket)
{
    ConnectionGuard* guard = guardOf(socket);
    return guard ? guard->takeRequest() : Persistence::KeepAlive;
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
    worker->m_peers = m_peers;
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
    // Full, or this address holds its share: the newcomer is closed at once rather than kept waiting
    // in memory.
    const QHostAddress peer = peerOf(handle);
    if (m_open->load() >= m_limits.maxConnections || !countPeer(peer)) {
        closeHandle(handle);
        return;
    }
    // Counted here, before the hand-over, so a burst cannot pass the cap while workers are busy.
    countChanged(1);
    const qsizetype turn = m_turn;
    m_turn = (m_turn + 1) % (m_workers.size() + 1);
    if (turn == 0) {
        adopt(handle, peer);
        return;
    }
    ConnectionListener* worker = m_workers.at(turn - 1);
    QMetaObject::invokeMethod(
        worker, [worker, handle, peer] { worker->adopt(handle, peer); }, Qt::QueuedConnection);
}

bool ConnectionListener::countPeer(const QHostAddress& peer)
{
    QMutexLocker lock(&m_peers->lock);
    int& open = m_peers->open[peer];
    if (open >= m_limits.maxPerAddress) {
        if (open == 0)
            m_peers->open.remove(peer);
        return false;
    }
    ++open;
    return true;
}

void ConnectionListener::releasePeer(const QHostAddress& peer)
{
    QMutexLocker lock(&m_peers->lock);
    const auto it = m_peers->open.find(peer);
    if (it != m_peers->open.end() && --*it <= 0)
        m_peers->open.erase(it);
}

void ConnectionListener::adopt(qintptr handle, const QHostAddress& peer)
{
    const auto refused = [this, handle, peer] {
        closeHandle(handle);
        releasePeer(peer);
        countChanged(-1);
    };
    QTcpSocket* socket = nullptr;
    if (m_tls) {
        auto* ssl = new QSslSocket(this);
        if (!ssl->setSocketDescriptor(handle)) {
            delete ssl;
            refused();
            return;
        }
        ssl->setSslConfiguration(*m_tls);
        socket = ssl;
    } else {
        socket = new QTcpSocket(this);
        if (!socket->setSocketDescriptor(handle)) {
            delete socket;
            refused();
            return;
        }
    }
    // Answers are written whole at once: Nagle's wait for the client's (delayed) acknowledgement
    // would hold the last part of every larger answer back by up to 40 ms.
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    connect(socket, &QObject::destroyed, this, [this, peer] {
        releasePeer(peer);
        countChanged(-1);
    });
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
    // The parser connected to the socket just now.
    if (ConnectionGuard* guard = guardOf(socket))
        guard->followParser();
    // Taking a connection turns accepting on again.
    if (m_handedOnly)
        pauseAccepting();
}

void ConnectionListener::watch(QTcpSocket* socket)
{
    new ConnectionGuard(socket, m_limits);
}
