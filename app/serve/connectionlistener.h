#pragma once

#include <QSslConfiguration>
#include <QTcpServer>

#include <optional>

class QTcpSocket;

// The listening socket of the web server, in front of the HTTP parser: it
// caps the open connections, drops connections that stay idle, cuts a
// request that grows beyond RequestLimit, and speaks TLS when given a
// configuration. Everything happens on the event loop; no client holds a
// thread.
class ConnectionListener : public QTcpServer
{
    Q_OBJECT
public:
    struct Limits
    {
        // Room for every event stream and some requests beside them.
        int maxConnections = 1200;
        int idleMs = 30'000;
        // Request line, headers and body of one request, with room for the 64 KiB body.
        qint64 requestLimit = 80 * 1024;
    };

    explicit ConnectionListener(Limits limits, QObject* parent = nullptr);
    ~ConnectionListener() override;

    void setTls(const QSslConfiguration& configuration) { m_tls = configuration; }
    bool usesTls() const { return m_tls.has_value(); }

    int openConnections() const { return m_open; }
    // A complete request was read from `socket`: its bytes no longer count against the limit.
    static void requestHandled(QTcpSocket* socket);
    // Another idle time for a connection that stays open on purpose (an event stream).
    static void setIdleTime(QTcpSocket* socket, int milliseconds);

signals:
    void connectionCountChanged(int open);

protected:
    void incomingConnection(qintptr handle) override;

private:
    void watch(QTcpSocket* socket);

    Limits m_limits;
    std::optional<QSslConfiguration> m_tls;
    int m_open = 0;
};
