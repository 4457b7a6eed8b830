#include "serve/webserver.h"

#include "core/groupmembers.h"
#include "core/hostinventory.h"
#include "core/hostname.h"
#include "core/logwriter.h"
#include "history/historycsv.h"
#include "history/historyrecorder.h"
#include "history/historystore.h"
#include "lang/languagefiles.h"
#include "serve/hostdocuments.h"
#include "serve/statewatch.h"
#include "serve/tokenstore.h"
#include "serve/webworker.h"
#include "wake/wakeengine.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHttpServerRequest>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QThread>
#include <QUrl>
#include <QUrlQuery>
#include <QUtf8StringView>

namespace {
using Headers = QList<std::pair<QByteArray, QByteArray>>;

// The page and its parts, built into the program; nothing else is ever served as a file.
struct Asset
{
    // Compared with the only path segment; the empty path is the page itself, requested as "/".
    QLatin1StringView path;
    QLatin1StringView resource;
    QByteArray type;
};
const std::array<Asset, 5> Assets{{
    {QLatin1StringView(""), QLatin1StringView(":/serve/web/index.html"), "text/html; charset=utf-8"},
    {QLatin1StringView("app.js"), QLatin1StringView(":/serve/web/app.js"), "text/javascript; charset=utf-8"},
    {QLatin1StringView("style.css"), QLatin1StringView(":/serve/web/style.css"), "text/css; charset=utf-8"},
    {QLatin1StringView("manifest.webmanifest"), QLatin1StringView(":/serve/web/manifest.webmanifest"),
     "application/manifest+json"},
    {QLatin1StringView("icon.svg"), QLatin1StringView(":/serve/web/icon.svg"), "image/svg+xml"},
}};

const QByteArray JsonType = "application/json; charset=utf-8";
// Everything not listed is blocked, inline scripts and styles included, so the page can only use
// script and style files from this server.
const QByteArray PageSecurity =
    "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self'; "
    "connect-src 'self'; manifest-src 'self'; base-uri 'none'; form-action 'none'; "
    "frame-ancestors 'none'";

// A status without a case here goes out with the text of 500, so a new status code needs its own
// line.
QByteArray reason(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 202:
        return "Accepted";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 409:
        return "Conflict";
    case 413:
        return "Content Too Large";
    case 429:
        return "Too Many Requests";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    default:
        return "Internal Server Error";
    }
}

QByteArray readResource(const QString& name)
{
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The path's segments, split at the slashes written out, then percent-decoded: an encoded slash or
// backslash is part of a name (only fixed routes are served, never a file). False for "." or ".."
// (written out or encoded), a NUL or text that is not UTF-8.
// The token of an "Authorization: Bearer TOKEN" header; empty for any other.
QByteArray bearerToken(const QByteArray& authorization)
{
    if (authorization.size() > 7 && authorization.first(7).compare("Bearer ", Qt::CaseInsensitive) == 0)
        return authorization.mid(7).trimmed();
    return {};
}

bool splitPath(const QUrl& url, QStringList* segments)
{
    const QByteArray path = url.path(QUrl::FullyEncoded).toUtf8();
    if (!path.startsWith('/'))
        return false;
    const QList<QByteArray> raw = path.mid(1).split('/');
    for (const QByteArray& part : raw) {
        const QByteArray decoded = QByteArray::fromPercentEncoding(part);
        if (decoded == "." || decoded == ".." || decoded.contains('\0') ||
            !QUtf8StringView(decoded).isValidUtf8())
            return false;
        segments->append(QString::fromUtf8(decoded));
    }
    if (segments->size() == 1 && segments->first().isEmpty())
        segments->clear();
    return true;
}
} // namespace

struct WebServer::Answer
{
    int status = 200;
    QByteArray type;
    QByteArray body;
    Headers headers;
    QByteArray whole; // the response rendered before, for a connection that stays open

    static Answer json(int status, const QByteArray& body) { return {status, JsonType, body, {}, {}}; }
    static Answer error(int status, const QString& message)
    {
        return json(
            status,
            QJsonDocument(QJsonObject{{QStringLiteral("error"), message}}).toJson(QJsonDocument::Compact));
    }
    // Not ready yet: it goes to the route's Later.
    static Answer later() { return {-1, {}, {}, {}, {}}; }
    bool isSet() const { return status != 0; }
    bool isLater() const { return status == -1; }
};

struct WebServer::Worker
{
    QThread thread;
    WebWorker* front = nullptr; // lives on `thread`, deleted there when it ends
};

WebServer::Call WebServer::Call::of(const QHttpServerRequest& request,
                                    ConnectionListener::Persistence persistence)
{
    using Persistence = ConnectionListener::Persistence;
    return {request.method(),
            request.url(),
            request.remoteAddress(),
            request.value("authorization"),
            request.value("accept-language"),
            request.value("accept"),
            request.body(),
            persistence == Persistence::Close ||
                request.value("connection").compare("close", Qt::CaseInsensitive) == 0,
            persistence == Persistence::KeepAliveAsked};
}

WebServer::WebServer(Parts parts, Limits limits, FailureLimiter::Clock clock, QObject* parent)
    : QAbstractHttpServer(parent), m_parts(std::move(parts)), m_limits(limits), m_failures(std::move(clock)),
      m_pageTexts(availableLanguageFiles())
{
    m_clock.start();
    if (HistoryRecorder* history = m_parts.history)
        m_hostsAnswer.setLastSeen([history](const QString& host) { return history->lastSeen(host); });
    connect(&m_parts.states, &StateWatch::stateChanged, this, &WebServer::onStateChanged);
    m_keepAlive.setInterval(m_limits.keepAliveMs);
    connect(&m_keepAlive, &QTimer::timeout, this, [this] {
        // Also where a change of the token file was missed (no watch to be had).
        endStreamsOfRemovedTokens();
        sendToStreams(": keep-alive\n\n");
    });
    // A token removed (zuvo --remove-token, another process) ends its streams at once. The file is
    // replaced on every save, so its folder is watched as well.
    const QString tokenFile = m_parts.tokens.fileName();
    m_tokenWatch.addPath(QFileInfo(tokenFile).absolutePath());
    if (QFileInfo::exists(tokenFile))
        m_tokenWatch.addPath(tokenFile);
    const auto tokensChanged = [this, tokenFile] {
        if (!m_tokenWatch.files().contains(tokenFile) && QFileInfo::exists(tokenFile))
            m_tokenWatch.addPath(tokenFile);
        endStreamsOfRemovedTokens();
    };
    connect(&m_tokenWatch, &QFileSystemWatcher::fileChanged, this, tokensChanged);
    connect(&m_tokenWatch, &QFileSystemWatcher::directoryChanged, this, tokensChanged);
#if defined(QT_WEBSOCKETS_LIB)
    // The parser takes WebSocket upgrades on its own; none is wanted, so none may pile up.
    connect(this, &QAbstractHttpServer::newWebSocketConnection, this, [this] {
        while (hasPendingWebSocketConnections())
            nextPendingWebSocketConnection().reset();
    });
#endif
}

WebServer::~WebServer()
{
    // The workers hold a reference to this server, so their threads must have ended before its
    // members are destroyed.
    stopWorkers();
}

bool WebServer::start(const QHostAddress& address, quint16 port, const std::optional<QSslConfiguration>& tls)
{
    auto* listener = new ConnectionListener(m_limits.connections, this);
    if (tls)
        listener->setTls(*tls);
    if (!listener->listen(address, port)) {
        // The error text is read before the listener is deleted; m_listener is not set yet, so
        // port() keeps returning 0.
        m_error = QStringLiteral("cannot listen on %1 port %2: %3")
                      .arg(address.toString())
                      .arg(port)
                      .arg(listener->errorString());
        delete listener;
        return false;
    }
    // Must be set before startWorkers(), which asks the listener for each worker's part.
    m_listener = listener;
    bind(listener);
    startWorkers();
    m_keepAlive.start();
    return true;
}

// With ioThreads at 0 no worker is made, and the server's own thread does all the work.
void WebServer::startWorkers()
{
    for (int i = 0; i < m_limits.ioThreads; ++i) {
        // Held by pointer because a QThread cannot be moved, while m_workers may move its elements
        // as it grows.
        auto worker = std::make_unique<Worker>();
        worker->front = new WebWorker(*this, m_listener->makeWorker(), m_limits);
        worker->front->moveToThread(&worker->thread);
        // When the thread finishes, Qt still runs this deferred deletion on it, so the worker is
        // destroyed on the thread it lives on.
        connect(&worker->thread, &QThread::finished, worker->front, &QObject::deleteLater);
        worker->thread.setObjectName(QStringLiteral("web i/o %1").arg(i + 1));
        worker->thread.start();
        m_workers.push_back(std::move(worker));
    }
}

void WebServer::stopWorkers()
{
    // No more connections for the workers, then each ends and deletes its connections on its thread.
    if (m_listener && !m_workers.empty())
        m_listener->close();
    for (const auto& worker : m_workers) {
        worker->thread.quit();
        worker->thread.wait();
    }
    m_workers.clear();
    // Answers still on their way have nobody to go to.
    ++m_workersGeneration;
}

WebServer::Answer WebServer::listingAnswer(Listing listing, bool look)
{
    const auto which = qsizetype(listing);
    // With workers, what they may give out is good enough here as well, and the tables are looked
    // at only once it has aged.
    const Published& published = m_published[which];
    if (!look && !m_workers.empty() && published.at >= 0 &&
        m_clock.elapsed() - published.at <= m_limits.hostsAnswerAgeMs) {
        Answer answer = Answer::json(200, published.document);
        answer.whole = published.response;
        return answer;
    }
    const QByteArray& document = listing == Listing::Hosts ? m_hostsAnswer.document(m_parts.inventory)
                                                           : m_groupsAnswer.document(m_parts.inventory);
    Answer answer = Answer::json(200, document);
    // The whole response is kept with the document it shows: most requests just write it again.
    Published& rendered = m_rendered[which];
    if (document.constData() != rendered.document.constData() ||
        document.size() != rendered.document.size()) {
        rendered.document = document;
        rendered.response = render(answer, Call{});
    }
    answer.whole = rendered.response;
    if (!m_workers.empty()) {
        QMutexLocker lock(&m_publishedLock);
        m_published[which] = {document, rendered.response, m_clock.elapsed()};
    }
    return answer;
}

QByteArray WebServer::answerHere(const Call& call)
{
    if (call.method != QHttpServerRequest::Method::Get)
        return {};
    const QString path = call.url.path(QUrl::FullyEncoded);
    const Listing listing = path == u"/api/v1/groups" ? Listing::Groups : Listing::Hosts;
    if (listing == Listing::Hosts && path != u"/api/v1/hosts")
        return {};
    Answer answer;
    {
        QMutexLocker lock(&m_publishedLock);
        const Published& published = m_published[qsizetype(listing)];
        if (published.at < 0 || m_clock.elapsed() - published.at > m_limits.hostsAnswerAgeMs)
            return {};
        answer = Answer::json(200, published.document);
        answer.whole = published.response;
    }
    const Answer refused = checkAccess(call, Access::Read, nullptr);
    return render(refused.isSet() ? refused : answer, call);
}

void WebServer::answerHandedOver(const Call& call, const std::function<void(const Reply& reply)>& deliver)
{
    m_tokenName.clear();
    bool stream = false;
    auto answered = std::make_shared<bool>(false);
    // The worker may have stopped by the time a later answer is ready: then nobody waits for it.
    const auto later = [this, deliver, call, answered,
                        generation = m_workersGeneration](const Answer& answer) {
        *answered = true;
        if (m_workersGeneration == generation)
            deliver({render(answer, call), false, {}, false});
    };
    const Answer answer = route(call, nullptr, &stream, later);
    if (stream)
        deliver({{}, true, TokenStore::hashOf(bearerToken(call.authorization)), false});
    else if (!answer.isLater())
        deliver({render(answer, call), false, {}, false});
    else if (!*answered)
        deliver({{}, false, {}, true});
}

quint64 WebServer::wakesTotal() const
{
    return m_parts.wake.wakesSent();
}

quint16 WebServer::port() const
{
    return m_listener ? m_listener->serverPort() : 0;
}

bool WebServer::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket)
{
    const ConnectionListener::Handling handling(socket);
    bool streamStarted = false;
    m_tokenName.clear();
    const Call call = Call::of(request, ConnectionListener::requestHandled(socket));
    const quint64 ticket = m_order.reserve(socket);
    const QPointer<QTcpSocket> guarded(socket);
    auto answered = std::make_shared<bool>(false);
    auto deferred = std::make_shared<bool>(false);
    const auto write = [this, guarded, socket, ticket, call, answered, deferred](const Answer& answer) {
        *answered = true;
        m_order.fill(socket, ticket,
                     [guarded, bytes = render(answer, call), close = call.close, deferred,
                      idleMs = m_limits.connections.idleMs] {
                         // A client that closed meanwhile gets no answer: nothing is written to a
                         // closed connection.
                         if (!guarded || guarded->state() != QAbstractSocket::ConnectedState)
                             return;
                         if (*deferred)
                             ConnectionListener::setIdleTime(guarded, idleMs);
                         // One write, so one send: head and body leave together.
                         guarded->write(bytes);
                         if (close)
                             guarded->disconnectFromHost();
                     });
    };
    const Answer answer = route(call, socket, &streamStarted, write);
    if (streamStarted)
        m_order.fill(socket, ticket, [] {});
    else if (!answer.isLater())
        write(answer);
    else if (!*answered) {
        *deferred = true;
        ConnectionListener::setIdleTime(socket, LaterIdleMs);
        // Gone before the answer: what waits behind it is dropped.
        connect(socket, &QObject::destroyed, this, [this, socket] { m_order.forget(socket); });
    }
    return true;
}

QByteArray WebServer::render(const Answer& answer, const Call& call)
{
    const bool headOnly = call.method == QHttpServerRequest::Method::Head;
    if (!call.close && !call.confirmKeepAlive && !headOnly && !answer.whole.isEmpty())
        return answer.whole;
    QByteArray head = "HTTP/1.1 " + QByteArray::number(answer.status) + ' ' + reason(answer.status) + "\r\n";
    Headers headers = answer.headers;
    headers.emplaceBack("Content-Type", answer.type);
    // An event stream has no length: it ends when the connection does.
    if (!answer.type.startsWith("text/event-stream"))
        headers.emplaceBack("Content-Length", QByteArray::number(answer.body.size()));
    headers.emplaceBack("Cache-Control", "no-store");
    headers.emplaceBack("X-Content-Type-Options", "nosniff");
    headers.emplaceBack("Referrer-Policy", "no-referrer");
    if (call.close)
        headers.emplaceBack("Connection", "close");
    else if (call.confirmKeepAlive)
        headers.emplaceBack("Connection", "keep-alive");
    for (const auto& [name, value] : std::as_const(headers))
        head += name + ": " + value + "\r\n";
    head.reserve(head.size() + 2 + answer.body.size());
    head += "\r\n";
    // HEAD: what GET would answer, without the body.
    if (!headOnly)
        head += answer.body;
    return head;
}

void WebServer::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket)
{
    // Never reached: handleRequest answers every request itself.
    Q_UNUSED(request);
    socket->abort();
}

WebServer::Answer WebServer::route(const Call& call, QTcpSocket* socket, bool* streamStarted,
                                   const Later& later)
{
    QStringList path;
    if (!splitPath(call.url, &path))
        return Answer::error(400, QStringLiteral("bad path"));
    const auto method = call.method;
    using M = QHttpServerRequest::Method;
    // Wherever GET is answered, HEAD is as well.
    const auto only = [&](QHttpServerRequest::Method allowed, const QByteArray& name) -> Answer {
        if (method == allowed || (allowed == M::Get && method == M::Head))
            return {0, {}, {}, {}, {}};
        Answer answer = Answer::error(405, QStringLiteral("method not allowed"));
        answer.headers.emplaceBack("Allow", allowed == M::Get ? name + ", HEAD" : name);
        return answer;
    };

    if (path.size() <= 1) {
        for (const Asset& asset : Assets) {
            if (path.value(0) != asset.path)
                continue;
            if (Answer refused = only(M::Get, "GET"); refused.isSet())
                return refused;
            Answer answer{200, asset.type, readResource(asset.resource), {}, {}};
            if (asset.path.isEmpty())
                answer.headers.emplaceBack("Content-Security-Policy", PageSecurity);
            return answer;
        }
        if (path.value(0) == u"texts.json") {
            if (Answer refused = only(M::Get, "GET"); refused.isSet())
                return refused;
            Answer answer = Answer::json(
                200, m_pageTexts.document(call.acceptLanguage,
                                          m_parts.programLanguage ? m_parts.programLanguage() : QString()));
            answer.headers.emplaceBack("Vary", "Accept-Language");
            return answer;
        }
        if (path.value(0) == u"metrics") {
            if (Answer refused = only(M::Get, "GET"); refused.isSet())
                return refused;
            if (Answer refused = checkAccess(call, Access::Read, &m_tokenName); refused.isSet())
                return refused;
            QByteArray metrics = metricsDocument(m_parts.inventory, wakesTotal());
            if (m_parts.history) {
                const qint64 now = QDateTime::currentMSecsSinceEpoch();
                metrics += uptimeMetrics(
                    m_parts.history->store().read(QString(), now - 30LL * 24 * 3600 * 1000, now), now);
            }
            return {200, "text/plain; version=0.0.4; charset=utf-8", metrics, {}, {}};
        }
        return Answer::error(404, QStringLiteral("not found"));
    }
    if (path.size() < 3 || path[0] != u"api" || path[1] != u"v1")
        return Answer::error(404, QStringLiteral("not found"));
    const QString collection = path[2];

    if (path.size() == 3) {
        if (collection == u"openapi.json") {
            if (Answer refused = only(M::Get, "GET"); refused.isSet())
                return refused;
            return {200, JsonType, readResource(QStringLiteral(":/serve/openapi.json")), {}, {}};
        }
        if (collection != u"hosts" && collection != u"groups" && collection != u"events" &&
            collection != u"sites")
            return Answer::error(404, QStringLiteral("not found"));
        if (Answer refused = only(M::Get, "GET"); refused.isSet())
            return refused;
        if (Answer refused = checkAccess(call, Access::Read, &m_tokenName); refused.isSet())
            return refused;
        if (collection == u"hosts")
            return listingAnswer(Listing::Hosts, false);
        if (collection == u"groups")
            return listingAnswer(Listing::Groups, false);
        if (collection == u"sites")
            return Answer::json(200, m_parts.sitesDocument ? m_parts.sitesDocument() : QByteArray("[]"));
        if (eventStreams() >= m_limits.maxEventStreams)
            return Answer::error(503, QStringLiteral("too many event streams"));
        if (method == M::Head)
            return {200, "text/event-stream; charset=utf-8", {}, {}, {}};
        // A worker's connection: counted now, so the cap holds while the worker starts it.
        if (socket)
            startEventStream(socket, TokenStore::hashOf(bearerToken(call.authorization)));
        else
            ++m_workerStreams;
        *streamStarted = true;
        return {};
    }

    if (collection == u"hosts" && path.size() == 5 && path[4] == u"history") {
        if (Answer refused = only(M::Get, "GET"); refused.isSet())
            return refused;
        if (Answer refused = checkAccess(call, Access::Read, &m_tokenName); refused.isSet())
            return refused;
        return historyAnswer(path[3], call);
    }
    const bool hostAction = collection == u"hosts" && path.size() == 5 &&
                            (path[4] == u"wake" || path[4] == u"shutdown" || path[4] == u"reboot" ||
                             path[4] == u"suspend" || path[4] == u"restart");
    const bool groupAction = collection == u"groups" && path.size() == 5 && path[4] == u"wake";
    if (!hostAction && !groupAction)
        return Answer::error(404, QStringLiteral("not found"));
    if (Answer refused = only(M::Post, "POST"); refused.isSet())
        return refused;
    if (Answer refused = checkAccess(call, Access::Full, &m_tokenName); refused.isSet())
        return refused;
    const QByteArray& body = call.body;
    if (body.size() > Limits::MaxBody)
        return Answer::error(413, QStringLiteral("request too large"));
    if (!body.trimmed().isEmpty()) {
        QJsonParseError parsed{};
        const QJsonDocument document = QJsonDocument::fromJson(body, &parsed);
        if (parsed.error != QJsonParseError::NoError || !document.isObject())
            return Answer::error(400, QStringLiteral("the body must be a JSON object"));
    }
    if (groupAction)
        return wakeGroup(path[3]);
    if (path[4] == u"wake")
        return wakeHost(path[3]);
    if (path[4] == u"shutdown")
        return shutdownHost(path[3], later);
    if (path[4] == u"restart")
        return restartHost(path[3], later);
    return powerHost(path[3], path[4], later);
}

WebServer::Answer WebServer::checkAccess(const Call& call, Access needed, QString* tokenName)
{
    if (needed == Access::Public)
        return {0, {}, {}, {}, {}};
    const QString address = call.remote.toString();
    std::optional<TokenStore::Entry> entry;
    QString tokenError;
    {
        QMutexLocker lock(&m_gate);
        if (!m_parts.tokens.refresh() && m_tokenError != m_parts.tokens.error()) {
            m_tokenError = m_parts.tokens.error();
            tokenError = m_tokenError;
        }
        const QByteArray token = bearerToken(call.authorization);
        if (!token.isEmpty())
            entry = m_parts.tokens.find(token);
        // A valid token always passes: only the guessing from an address is held up, never its user.
        if (!entry && m_failures.isBlocked(address)) {
            Answer answer =
                Answer::error(429, QStringLiteral("too many failed attempts; try again in a minute"));
            answer.headers.emplaceBack("Retry-After", QByteArray::number(FailureLimiter::BlockMs / 1000));
            return answer;
        }
        if (!entry)
            m_failures.noteFailure(address);
    }
    if (!tokenError.isEmpty()) {
        // The log belongs to this server's thread.
        QMetaObject::invokeMethod(
            this, [this, tokenError] { m_parts.log.error(QStringLiteral("Web access: ") + tokenError); });
    }
    if (!entry) {
        Answer answer = Answer::error(401, QStringLiteral("a valid token is needed"));
        answer.headers.emplaceBack("WWW-Authenticate", "Bearer");
        return answer;
    }
    if (needed == Access::Full && entry->readOnly)
        return Answer::error(403, QStringLiteral("this token may only read"));
    if (tokenName)
        *tokenName = entry->name;
    return {0, {}, {}, {}, {}};
}

WebServer::Answer WebServer::wakeHost(const QString& name)
{
    // Hosts of one name are one machine with several network cards, as the merged list shows them.
    const QList<qint32> cards = hostsNamed(m_parts.inventory, name);
    if (cards.isEmpty())
        return Answer::error(404, QStringLiteral("no host named %1").arg(name));
    const QString hostName = m_parts.inventory.hostTable.at(cards.first()).hostName;
    m_parts.log.info(QStringLiteral("Web access: wake %1 (token %2)").arg(hostName, m_tokenName));
    const WakeEngine::Origin by(m_parts.wake, QStringLiteral("token:") + m_tokenName);
    QJsonArray woken;
    for (const qint32 card : std::as_const(cards)) {
        if (m_parts.wake.wakeHost(card, true))
            woken.append(m_parts.inventory.hostTable.at(card).hostName);
    }
    m_parts.states.check();
    if (woken.isEmpty())
        return Answer::error(502, QStringLiteral("the magic packet for %1 could not be sent").arg(hostName));
    return Answer::json(
        202, QJsonDocument(QJsonObject{{QStringLiteral("woken"), woken}}).toJson(QJsonDocument::Compact));
}

WebServer::Answer WebServer::wakeGroup(const QString& name)
{
    const qint32 group = findGroup(m_parts.inventory.groupTable, name, true);
    if (group < 0)
        return Answer::error(404, QStringLiteral("no group named %1").arg(name));
    m_parts.log.info(QStringLiteral("Web access: wake group %1 (token %2)")
                         .arg(m_parts.inventory.groupTable.at(group).groupName, m_tokenName));
    const WakeEngine::Origin by(m_parts.wake, QStringLiteral("token:") + m_tokenName);
    QJsonArray woken;
    actOnGroup(m_parts.inventory, group, [this, &woken](qint32 host) {
        if (!m_parts.wake.wakeHost(host, true))
            return false;
        woken.append(m_parts.inventory.hostTable.at(host).hostName);
        return true;
    });
    m_parts.states.check();
    return Answer::json(
        202, QJsonDocument(QJsonObject{{QStringLiteral("woken"), woken}}).toJson(QJsonDocument::Compact));
}

WebServer::Answer WebServer::shutdownHost(const QString& name, const Later& later)
{
    const QList<qint32> hosts = hostsNamed(m_parts.inventory, name);
    if (hosts.isEmpty())
        return Answer::error(404, QStringLiteral("no host named %1").arg(name));
    if (!m_parts.shutdownAvailable || !m_parts.shutdownAvailable())
        return Answer::error(409, QStringLiteral("no shutdown plug-in is chosen"));
    const QString hostName = m_parts.inventory.hostTable.at(hosts.first()).hostName;
    m_parts.log.info(QStringLiteral("Web access: shut down %1 (token %2)").arg(hostName, m_tokenName));
    // A shutdown the plug-in took goes into the history with the token that asked for it.
    const Later noted = [this, later, hostName,
                         by = QStringLiteral("token:") + m_tokenName](const Answer& answer) {
        if (m_parts.history && answer.status == 202)
            m_parts.history->noteShutdown(hostName, by);
        later(answer);
    };
    return answerLater(m_parts.shutdownHost, hosts, QStringLiteral("shutdown"),
                       QStringLiteral("the shutdown of %1 failed").arg(hostName), noted);
}

WebServer::Answer WebServer::restartHost(const QString& name, const Later& later)
{
    const QList<qint32> hosts = hostsNamed(m_parts.inventory, name);
    if (hosts.isEmpty())
        return Answer::error(404, QStringLiteral("no host named %1").arg(name));
    if (!m_parts.shutdownAvailable || !m_parts.shutdownAvailable())
        return Answer::error(409, QStringLiteral("no shutdown plug-in is chosen"));
    const QString hostName = m_parts.inventory.hostTable.at(hosts.first()).hostName;
    m_parts.log.info(QStringLiteral("Web access: restart %1 (token %2)").arg(hostName, m_tokenName));
    return answerLater(m_parts.restartHost, hosts, QStringLiteral("restart"),
                       QStringLiteral("the restart of %1 failed").arg(hostName), later);
}

WebServer::Answer WebServer::historyAnswer(const QString& name, const Call& call)
{
    if (!m_parts.history)
        return Answer::error(404, QStringLiteral("this program keeps no history"));
    const QList<qint32> cards = hostsNamed(m_parts.inventory, name);
    if (cards.isEmpty())
        return Answer::error(404, QStringLiteral("no host named %1").arg(name));
    const QString hostName = m_parts.inventory.hostTable.at(cards.first()).hostName;
    // Without limits: the last 30 days up to now.
    const QUrlQuery query(call.url);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    qint64 until = now + 1;
    if (query.hasQueryItem(QStringLiteral("until"))) {
        const std::optional<qint64> time =
            parseIsoTime(query.queryItemValue(QStringLiteral("until"), QUrl::FullyDecoded));
        if (!time)
            return Answer::error(400, QStringLiteral("until must be an ISO 8601 time"));
        until = *time;
    }
    qint64 since = until - 30LL * 24 * 3600 * 1000;
    if (query.hasQueryItem(QStringLiteral("since"))) {
        const std::optional<qint64> time =
            parseIsoTime(query.queryItemValue(QStringLiteral("since"), QUrl::FullyDecoded));
        if (!time)
            return Answer::error(400, QStringLiteral("since must be an ISO 8601 time"));
        since = *time;
    }
    if (since > until)
        return Answer::error(400, QStringLiteral("since is after until"));
    QString error;
    const QList<HostHistory> read = m_parts.history->store().read(hostName, since, until, &error);
    if (read.isEmpty()) {
        m_parts.log.error(QStringLiteral("History: ") + error);
        return Answer::error(500, QStringLiteral("the history cannot be read"));
    }
    Answer answer;
    if (call.accept.contains("text/csv"))
        answer = {200, "text/csv; charset=utf-8", historyCsv(read), {}, {}};
    else
        answer = Answer::json(200, historyDocument(read.first()));
    answer.headers.emplaceBack("Vary", "Accept");
    return answer;
}

WebServer::Answer WebServer::powerHost(const QString& name, const QString& action, const Later& later)
{
    const QList<qint32> hosts = hostsNamed(m_parts.inventory, name);
    if (hosts.isEmpty())
        return Answer::error(404, QStringLiteral("no host named %1").arg(name));
    if (!m_parts.rebootAndSuspendAvailable || !m_parts.rebootAndSuspendAvailable())
        return Answer::error(409, QStringLiteral("the chosen shutdown plug-in cannot %1 hosts").arg(action));
    const QString hostName = m_parts.inventory.hostTable.at(hosts.first()).hostName;
    m_parts.log.info(QStringLiteral("Web access: %1 %2 (token %3)").arg(action, hostName, m_tokenName));
    return answerLater(action == u"reboot" ? m_parts.rebootHost : m_parts.suspendHost, hosts, action,
                       QStringLiteral("the %1 of %2 failed").arg(action, hostName), later);
}

WebServer::Answer WebServer::answerLater(const Parts::PowerAction& run, const QList<qint32>& hosts,
                                         const QString& key, const QString& failed, const Later& later)
{
    if (!run)
        return Answer::error(502, failed);
    // Every host of the name is asked; the answer comes once each has answered: 202 with the hosts
    // that took it, else 502 with what they said.
    struct Tally
    {
        qsizetype left = 0;
        QJsonArray done;
        QStringList reasons;
    };
    auto tally = std::make_shared<Tally>();
    tally->left = hosts.size();
    for (const qint32 index : hosts) {
        const QString hostName = m_parts.inventory.hostTable.at(index).hostName;
        run(index, [this, later, key, failed, hostName, tally](bool succeeded, const QString& reason) {
            if (succeeded)
                tally->done.append(hostName);
            else if (!reason.isEmpty())
                tally->reasons.append(reason);
            if (--tally->left > 0)
                return;
            m_parts.states.check();
            if (tally->done.isEmpty()) {
                later(Answer::error(502, tally->reasons.isEmpty()
                                             ? failed
                                             : failed + QStringLiteral(": ") +
                                                   tally->reasons.join(QStringLiteral("; "))));
                return;
            }
            later(Answer::json(
                202, QJsonDocument(QJsonObject{{key, tally->done}}).toJson(QJsonDocument::Compact)));
        });
    }
    return Answer::later();
}

void WebServer::beginStream(QTcpSocket* socket, int idleMs)
{
    // No length: the stream ends when either side closes the connection.
    socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/event-stream; charset=utf-8\r\n"
                  "Cache-Control: no-store\r\nX-Content-Type-Options: nosniff\r\n\r\n: connected\n\n");
    ConnectionListener::setIdleTime(socket, idleMs);
}

void WebServer::startEventStream(QTcpSocket* socket, const QByteArray& tokenHash)
{
    beginStream(socket, m_limits.keepAliveMs * 3);
    m_streams.append({socket, tokenHash});
    connect(socket, &QObject::destroyed, this,
            [this] { m_streams.removeIf([](const Stream& stream) { return !stream.socket; }); });
}

// Sends the same bytes to the streams of this thread and of the workers. A worker's sockets may be
// used only on its own thread, so each worker gets a queued call with its own copy of `bytes`;
// nothing is posted while the workers have no streams.
void WebServer::sendToStreams(const QByteArray& bytes)
{
    if (m_workerStreams.load() > 0) {
        for (const auto& worker : m_workers) {
            WebWorker* front = worker->front;
            QMetaObject::invokeMethod(
                front, [front, bytes] { front->sendToStreams(bytes); }, Qt::QueuedConnection);
        }
    }
    writeToStreams(m_streams, bytes, m_limits.maxStreamBacklog);
}

void WebServer::writeToStreams(QList<Stream>& streams, const QByteArray& bytes, qint64 maxBacklog)
{
    streams.removeIf([](const Stream& stream) { return !stream.socket; });
    for (const Stream& stream : std::as_const(streams)) {
        // A client that stopped reading is dropped rather than buffered for without end.
        if (stream.socket->bytesToWrite() > maxBacklog) {
            stream.socket->abort();
            continue;
        }
        stream.socket->write(bytes);
    }
}

void WebServer::endStreamsOfRemovedTokens()
{
    if (eventStreams() == 0)
        return;
    QList<QByteArray> valid;
    {
        QMutexLocker lock(&m_gate);
        // A file that cannot be read leaves no token valid.
        m_parts.tokens.refresh();
        for (const TokenStore::Entry& entry : m_parts.tokens.entries())
            valid.append(entry.hash);
    }
    if (m_workerStreams.load() > 0) {
        for (const auto& worker : m_workers) {
            WebWorker* front = worker->front;
            QMetaObject::invokeMethod(
                front, [front, valid] { front->endStreams(valid); }, Qt::QueuedConnection);
        }
    }
    endStreams(m_streams, valid);
}

void WebServer::endStreams(QList<Stream>& streams, const QList<QByteArray>& validHashes)
{
    const QList<Stream> all = streams;
    for (const Stream& stream : all) {
        if (stream.socket && !validHashes.contains(stream.tokenHash))
            stream.socket->abort();
    }
}

void WebServer::onStateChanged(const QString& name, const QString& state)
{
    // Every action and status pass ends here when it changed a state: a client that asks a worker
    // next sees it.
    if (!m_workers.empty())
        listingAnswer(Listing::Hosts, true);
    sendToStreams("event: state\ndata: " +
                  QJsonDocument(QJsonObject{{QStringLiteral("name"), name}, {QStringLiteral("state"), state}})
                      .toJson(QJsonDocument::Compact) +
                  "\n\n");
}
