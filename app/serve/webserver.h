#pragma once

#include "serve/connectionlistener.h"
#include "serve/failurelimiter.h"
#include "serve/hostsanswer.h"
#include "serve/pagetexts.h"

#include <QAbstractHttpServer>
#include <QElapsedTimer>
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
// connections. A worker answers GET /api/v1/hosts itself from the last
// published hosts answer (published whenever this thread looks at the
// tables, at once when a state changes; any thread gives it out only while
// it is young) and hands every other request to this thread, so nothing
// but this thread touches the tables, the wake engine or the plug-ins. The
// token store and the failure limiter are shared under one lock.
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
        // With I/O threads: how old a published hosts answer may still be given out; with an older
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
        bool close = false; // "Connection: close"

        static Call of(const QHttpServerRequest& request);
    };
    // The owner's answer to a handed-over call: the bytes to write, or an event stream to start.
    struct Reply
    {
        QByteArray bytes;
        bool stream = false;
    };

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

    // A null `socket`: the call came from a worker, which starts the event stream itself.
    Answer route(const Call& call, QTcpSocket* socket, bool* streamStarted);
    // On any thread: the shared token store and failure limiter are used under m_gate.
    Answer checkAccess(const Call& call, Access needed, QString* tokenName);
    static QByteArray render(const Answer& answer, bool close);
    // On a worker's thread: the response to GET /api/v1/hosts, empty when the owner must answer.
    QByteArray answerHostsHere(const QHttpServerRequest& request, bool close);
    // On this thread, for a worker.
    Reply answerHandedOver(const Call& call);
    // The answer to GET /api/v1/hosts, published for the workers; `look`: at the tables as they
    // are now, else (with workers) a published one that is young enough will do.
    Answer hostsAnswer(bool look);
    void startWorkers();
    void stopWorkers();
    Answer wakeHost(const QString& name);
    Answer wakeGroup(const QString& name);
    Answer shutdownHost(const QString& name);
    // Reboot or suspend (`action`, the path's last segment) through the chosen plug-in.
    Answer powerHost(const QString& name, const QString& action);
    // GET /api/v1/hosts/NAME/history: JSON, or CSV when the client accepts text/csv.
    Answer historyAnswer(const QString& name, const Call& call);
    // The head of an event stream, and the idle time that its keep-alive comments reset.
    static void beginStream(QTcpSocket* socket, int idleMs);
    void startEventStream(QTcpSocket* socket);
    static void writeToStreams(QList<QPointer<QTcpSocket>>& streams, const QByteArray& bytes,
                               qint64 maxBacklog);
    void sendToStreams(const QByteArray& bytes);
    void onStateChanged(const QString& name, const QString& state);
    // Runs an action on each host of a name; the names of those it succeeded for.
    QJsonArray actOnEach(const QList<qint32>& hosts, const std::function<bool(qint32)>& act);

    Parts m_parts;
    Limits m_limits;
    FailureLimiter m_failures;
    PageTexts m_pageTexts;
    HostsAnswer m_hostsAnswer;
    ConnectionListener* m_listener = nullptr;
    QList<QPointer<QTcpSocket>> m_streams;
    std::atomic<int> m_workerStreams = 0;
    QTimer m_keepAlive;
    QString m_tokenName; // of the request being answered, for the log
    QString m_error;

    QMutex m_gate;        // m_failures, m_parts.tokens and m_tokenError
    QString m_tokenError; // the last one logged

    QByteArray m_responseDocument; // what m_response shows
    QByteArray m_response;
    QMutex m_publishedLock; // written here, read by the workers
    QByteArray m_publishedHosts;
    QByteArray m_publishedResponse;
    qint64 m_publishedAt = -1; // on m_clock; -1: never
    QElapsedTimer m_clock;
    std::vector<std::unique_ptr<Worker>> m_workers;
};
