#pragma once

#include "serve/connectionlistener.h"
#include "serve/failurelimiter.h"
#include "serve/hostsanswer.h"
#include "serve/pagetexts.h"

#include <QAbstractHttpServer>
#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QTimer>

#include <functional>

class LogWriter;
class QTcpSocket;
class StateWatch;
class TokenStore;
class WakeEngine;
struct HostInventory;

// The web page and the REST API of `zuvo --serve`, on the event loop that
// owns the host table: Qt's HTTP parser reads the requests, this class
// routes them, checks the bearer token and answers. Event streams stay open
// on their sockets and get every state change the StateWatch reports.
class WebServer : public QAbstractHttpServer
{
    Q_OBJECT
public:
    struct Parts
    {
        HostInventory& inventory;
        WakeEngine& wake;
        TokenStore& tokens;
        StateWatch& states;
        LogWriter& log;
        // Whether a shutdown plug-in is chosen, and the shutdown of one host (true on "ok").
        std::function<bool()> shutdownAvailable;
        std::function<bool(qint32 hostIndex)> shutdownHost;
        // Whether the chosen plug-in also reboots and suspends, and those actions on one host (true on "ok").
        std::function<bool()> rebootAndSuspendAvailable;
        std::function<bool(qint32 hostIndex)> rebootHost;
        std::function<bool(qint32 hostIndex)> suspendHost;
        // The program's language file ("German.lng"), for the page's texts; unset: English.
        std::function<QString()> programLanguage;
    };

    struct Limits
    {
        ConnectionListener::Limits connections;
        int maxEventStreams = 1000;
        int keepAliveMs = 15'000;
        // What an event stream may have waiting for a client that does not read.
        qint64 maxStreamBacklog = 64 * 1024;
        static constexpr qint64 MaxBody = 64 * 1024;
    };

    WebServer(Parts parts, Limits limits, FailureLimiter::Clock clock = {}, QObject* parent = nullptr);
    ~WebServer() override;

    // Listens on `address`:`port` (0: any free port), with TLS when `tls` is set. False, with
    // error(), when the address cannot be used.
    bool start(const QHostAddress& address, quint16 port, const std::optional<QSslConfiguration>& tls);
    quint16 port() const;
    QString error() const { return m_error; }

    int eventStreams() const { return int(m_streams.size()); }
    // Every wake of the process, not only the server's: the wake engine counts them.
    quint64 wakesTotal() const;

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    enum class Access
    {
        Public,
        Read,
        Full,
    };
    struct Answer;

    Answer route(const QHttpServerRequest& request, QTcpSocket* socket, bool* streamStarted);
    Answer checkAccess(const QHttpServerRequest& request, Access needed);
    Answer wakeHost(const QString& name);
    Answer wakeGroup(const QString& name);
    Answer shutdownHost(const QString& name);
    // Reboot or suspend (`action`, the path's last segment) through the chosen plug-in.
    Answer powerHost(const QString& name, const QString& action);
    void startEventStream(QTcpSocket* socket);
    void sendToStreams(const QByteArray& bytes);
    void onStateChanged(const QString& name, const QString& state);
    qint32 findHost(const QString& name) const;

    Parts m_parts;
    Limits m_limits;
    FailureLimiter m_failures;
    PageTexts m_pageTexts;
    HostsAnswer m_hostsAnswer;
    ConnectionListener* m_listener = nullptr;
    QList<QPointer<QTcpSocket>> m_streams;
    QTimer m_keepAlive;
    QString m_tokenName;  // of the request being answered, for the log
    QString m_tokenError; // the last one logged
    QString m_error;
};
