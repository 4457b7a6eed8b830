#pragma once

#include "serve/connectionlistener.h"
#include "serve/failurelimiter.h"
#include "serve/hostsanswer.h"
#include "serve/pagetexts.h"
#include "serve/replyorder.h"

#include <QAbstractHttpServer>
#include <QElapsedTimer>
#include <QFileSystemWatcher>
#include <QHostAddress>
#include <QHttpServerRequest>
#include <QJsonArray>
#include <QList>
#include <QMutex>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class HistoryRecorder;
class LogWriter;
class QTcpSocket;
class StateWatch;
class TokenStore;
class WakeEngine;
class WebWorker;
struct HostInventory;

// The web page and the REST API of `zuvo --serve`, on the event loop that
// owns the host table: Qt's HTTP parser reads the requests, this class
// routes them, checks the bearer token and answers. Event streams stay open
// on their sockets and get every state change the StateWatch reports.
//
// With I/O threads, each runs a WebWorker that takes its share of the
// connections. A worker answers GET /api/v1/hosts and /api/v1/groups itself
// from the last published answers (published whenever this thread looks at
// the tables, the hosts at once when a state changes; any thread gives them
// out only while they are young) and hands every other request to this
// thread, so nothing but this thread touches the tables, the wake engine or
// the plug-ins. The token store and the failure limiter are shared under one
// lock. An event stream ends as soon as its token is removed.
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
        // The end of a shutdown, reboot or suspend: true on "ok", else the plug-in's reason (may be empty).
        using PowerDone = std::function<void(bool succeeded, const QString& reason)>;
        using PowerAction = std::function<void(qint32 hostIndex, PowerDone done)>;
        // Whether a shutdown plug-in is chosen, and the shutdown of one host: started, answered to
        // `done` now or later from the event loop, so the server goes on answering meanwhile.
        std::function<bool()> shutdownAvailable;
        PowerAction shutdownHost;
        // Whether the chosen plug-in also reboots and suspends, and those actions on one host.
        std::function<bool()> rebootAndSuspendAvailable;
        PowerAction rebootHost;
        PowerAction suspendHost;
        // The program's language file ("German.lng"), for the page's texts; unset: English.
        std::function<QString()> programLanguage;
        // GET /api/v1/sites: the sites and their relays as a JSON array; unset: none.
        std::function<QByteArray()> sitesDocument;
        // The restart cycle of one host (shut down, Offline, wake, Online): `done` is told whether the
        // shutdown was accepted; the cycle goes on after it, its steps in the log and the states.
        PowerAction restartHost;
        // The history of the states and wakes; null: none is kept (404 for its route, no last seen).
        HistoryRecorder* history = nullptr;
    };

    struct Limits
    {
        ConnectionListener::Limits connections;
        int maxEventStreams = 1000;
        int keepAliveMs = 15'000;
        // What an event stream may have waiting for a client that does not read.
        qint64 maxStreamBacklog = 64 * 1024;
        // Threads beside this one that read and answer requests; 0: all on this one. The token
        // store must then be used only through this server (the window adds tokens: it has none).
        int ioThreads = 0;
        // With I/O threads: how old a published hosts or groups answer may still be given out; with an older
        // one the request goes to this thread, which looks at the tables again.
        int hostsAnswerAgeMs = 10;
        static constexpr qint64 MaxBody = 64 * 1024;
    };

    // What a worker needs of a request to hand it over: the request object stays on its thread.
    struct Call
    {
        QHttpServerRequest::Method method = QHttpServerRequest::Method::Unknown;
        QUrl url;
        QHostAddress remote;
        QByteArray authorization;
        QByteArray acceptLanguage;
        QByteArray accept;
        QByteArray body;
        bool close = false;            // "Connection: close", or HTTP/1.0 without keep-alive
        bool confirmKeepAlive = false; // HTTP/1.0 that asked for keep-alive

        static Call of(const QHttpServerRequest& request, ConnectionListener::Persistence persistence);
    };
    // The owner's answer to a handed-over call: the bytes to write, or an event stream to start.
    struct Reply
    {
        QByteArray bytes;
        bool stream = false;
        QByteArray tokenHash; // of a stream's token
        // No bytes yet: the answer comes later (a shutdown on its way); keep the connection open.
        bool later = false;
    };
    // How long a connection may wait for an answer that comes later.
    static constexpr int LaterIdleMs = 15 * 60 * 1000;

    WebServer(Parts parts, Limits limits, FailureLimiter::Clock clock = {}, QObject* parent = nullptr);
    ~WebServer() override;

    // Listens on `address`:`port` (0: any free port), with TLS when `tls` is set. False, with
    // error(), when the address cannot be used.
    bool start(const QHostAddress& address, quint16 port, const std::optional<QSslConfiguration>& tls);
    quint16 port() const;
    QString error() const { return m_error; }

    int eventStreams() const { return int(m_streams.size()) + m_workerStreams.load(); }
    int ioThreads() const { return int(m_workers.size()); }
    // Every wake of the process, not only the server's: the wake engine counts them.
    quint64 wakesTotal() const;

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    friend class WebWorker;
    enum class Access
    {
        Public,
        Read,
        Full,
    };
    struct Answer;

    struct Worker;
    // An event stream's connection and the hash of the token that opened it.
    struct Stream
    {
        QPointer<QTcpSocket> socket;
        QByteArray tokenHash;
    };
    // The kept answers of the two lists, and what the workers may give out of them.
    enum class Listing
    {
        Hosts,
        Groups,
    };
    struct Published
    {
        QByteArray document;
        QByteArray response;
        qint64 at = -1; // on m_clock; -1: never
    };

    // Where an answer that comes later goes.
    using Later = std::function<void(const Answer& answer)>;
    // A null `socket`: the call came from a worker, which starts the event stream itself. An answer
    // that is not ready yet is Answer::later(), and goes to `later` (perhaps before this returns).
    Answer route(const Call& call, QTcpSocket* socket, bool* streamStarted, const Later& later);
    // On any thread: the shared token store and failure limiter are used under m_gate.
    Answer checkAccess(const Call& call, Access needed, QString* tokenName);
    // The response as `call` asked for it: without the body for HEAD, with the connection's header.
    static QByteArray render(const Answer& answer, const Call& call);
    // On a worker's thread: the response to GET /api/v1/hosts or /groups, empty when the owner must answer.
    QByteArray answerHere(const Call& call);
    // On this thread, for a worker: the answer to `deliver`, before this returns or (after a Reply
    // that says `later`) from the event loop.
    void answerHandedOver(const Call& call, const std::function<void(const Reply& reply)>& deliver);
    // The answer to GET /api/v1/hosts or /groups, published for the workers; `look`: at the tables
    // as they are now, else (with workers) a published one that is young enough will do.
    Answer listingAnswer(Listing listing, bool look);
    void startWorkers();
    void stopWorkers();
    Answer wakeHost(const QString& name);
    Answer wakeGroup(const QString& name);
    Answer shutdownHost(const QString& name, const Later& later);
    Answer restartHost(const QString& name, const Later& later);
    // Reboot or suspend (`action`, the path's last segment) through the chosen plug-in.
    Answer powerHost(const QString& name, const QString& action, const Later& later);
    // Runs a power action of the plug-in on each host of a name and answers once all have: 202 naming
    // the hosts that took it, or 502 with the plug-in's reasons.
    Answer answerLater(const Parts::PowerAction& run, const QList<qint32>& hosts, const QString& key,
                       const QString& failed, const Later& later);
    // GET /api/v1/hosts/NAME/history: JSON, or CSV when the client accepts text/csv.
    Answer historyAnswer(const QString& name, const Call& call);
    // The head of an event stream, and the idle time that its keep-alive comments reset.
    static void beginStream(QTcpSocket* socket, int idleMs);
    void startEventStream(QTcpSocket* socket, const QByteArray& tokenHash);
    static void writeToStreams(QList<Stream>& streams, const QByteArray& bytes, qint64 maxBacklog);
    void sendToStreams(const QByteArray& bytes);
    // Ends the streams (of this thread and the workers') whose token is no longer in the store.
    void endStreamsOfRemovedTokens();
    static void endStreams(QList<Stream>& streams, const QList<QByteArray>& validHashes);
    void onStateChanged(const QString& name, const QString& state);

    Parts m_parts;
    Limits m_limits;
    FailureLimiter m_failures;
    PageTexts m_pageTexts;
    HostsAnswer m_hostsAnswer;
    GroupsAnswer m_groupsAnswer;
    ConnectionListener* m_listener = nullptr;
    QList<Stream> m_streams;
    ReplyOrder m_order; // of this thread's own connections
    std::atomic<int> m_workerStreams = 0;
    QTimer m_keepAlive;
    QFileSystemWatcher m_tokenWatch;
    QString m_tokenName; // of the request being answered, for the log
    QString m_error;

    QMutex m_gate;        // m_failures, m_parts.tokens and m_tokenError
    QString m_tokenError; // the last one logged

    // The whole responses of the kept answers, rendered once for the document they show.
    Published m_rendered[2];
    QMutex m_publishedLock; // written here, read by the workers
    Published m_published[2];
    QElapsedTimer m_clock;
    std::vector<std::unique_ptr<Worker>> m_workers;
    quint64 m_workersGeneration = 0; // counts the stops of the workers
};
