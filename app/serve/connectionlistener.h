#pragma once

#include <QHostAddress>
#include <QList>
#include <QSslConfiguration>
#include <QTcpServer>

#include <atomic>
#include <memory>
#include <optional>

class QTcpSocket;

// The listening socket of the web server, in front of the HTTP parser: it
// caps the open connections (and what one address holds of them), drops
// connections that stay idle, reads the framing of every request before the
// parser does (refusing one that could be read two ways, that comes too
// slowly or grows beyond requestLimit), and speaks TLS when given a
// configuration. Everything happens on the event loop; no client holds a
// thread. With workers (listeners that do not listen, each on a thread of
// its own) the accepted connections are dealt out in turn to this one and
// the workers; the cap counts all of them.
class ConnectionListener : public QTcpServer
{
    Q_OBJECT
public:
    struct Limits
    {
        // Room for every event stream and some requests beside them.
        int maxConnections = 1200;
        // What one client address may hold of them: a quarter, so that one client alone (or one
        // that dribbles its requests) never shuts out the rest.
        int maxPerAddress = 300;
        int idleMs = 30'000;
        // From a request's first byte: its head must be there whole within headMs, all of it
        // within requestMs, however often bytes come (each of them resets the idle time).
        int headMs = 10'000;
        int requestMs = 30'000;
        // Request line, headers and body of one request, with room for the 64 KiB body.
        qint64 requestLimit = 80 * 1024;
    };

    // What a request's head asks of its connection once it is answered.
    enum class Persistence
    {
        KeepAlive,
        KeepAliveAsked, // HTTP/1.0 with "Connection: keep-alive": the answer must confirm it
        Close,          // "Connection: close", or HTTP/1.0 without keep-alive
    };

    explicit ConnectionListener(Limits limits, QObject* parent = nullptr);
    ~ConnectionListener() override;

    void setTls(const QSslConfiguration& configuration) { m_tls = configuration; }
    bool usesTls() const { return m_tls.has_value(); }

    // A listener of the same limits and TLS that takes a share of this one's connections on the
    // thread it is moved to. Made before that move; owned by the caller.
    ConnectionListener* makeWorker();

    // Of this listener and its workers together.
    int openConnections() const { return m_open->load(); }
    // The parser has read the next request of `socket`: what its head asked of the connection.
    static Persistence requestHandled(QTcpSocket* socket);
    // While a complete request read from `socket` is answered: a close of the connection meanwhile
    // deletes the socket only once this ends, so the code answering never holds a deleted socket.
    class Handling
    {
    public:
        explicit Handling(QTcpSocket* socket);
        ~Handling();
        Handling(const Handling&) = delete;
        Handling& operator=(const Handling&) = delete;

    private:
        QTcpSocket* m_socket;
    };
    // Another idle time for a connection that stays open on purpose (an event stream).
    static void setIdleTime(QTcpSocket* socket, int milliseconds);

signals:
    void connectionCountChanged(int open);

protected:
    void incomingConnection(qintptr handle) override;
    void addPendingConnection(QTcpSocket* socket);

private:
    struct AddressCounts;

    // Takes an accepted connection from `peer` that is already counted, on this listener's thread.
    void adopt(qintptr handle, const QHostAddress& peer);
    void watch(QTcpSocket* socket);
    void countChanged(int delta);
    // Counts a connection from `peer`; false when that address holds its share already.
    bool countPeer(const QHostAddress& peer);
    void releasePeer(const QHostAddress& peer);

    Limits m_limits;
    std::optional<QSslConfiguration> m_tls;
    std::shared_ptr<std::atomic<int>> m_open = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<AddressCounts> m_peers;
    QList<ConnectionListener*> m_workers;
    bool m_handedOnly = false; // a worker: takes only what its listener hands it
    qsizetype m_turn = 0;
};
