/*
 * Delivers webhook bodies without blocking, keeping a queue and a failure state for each receiver
 * address. send() fills the queues and calls pump(), which hands due deliveries to start() while
 * slots are free; the reply's finished signal leads to finish(), which settles or requeues the
 * delivery and pumps again. One timer wakes pump() for deliveries that pause before a retry.
 * finishForExit() takes the same path with the pauses removed and a local event loop. Requests
 * make progress only while an event loop runs.
 */
#include "notify/webhooksender.h"

#include "core/logwriter.h"
#include "notify/webhookurls.h"

#include <QEventLoop>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace {
constexpr const char* TimedOutProperty = "quorvelTimedOut";

QString keyOf(const QUrl& url)
{
    return url.toString(QUrl::FullyEncoded);
}
} // namespace

WebhookSender::WebhookSender(LogWriter& log, QObject* parent) : QObject(parent), m_log(log)
{
    m_clock.start();
    m_retryTimer.setSingleShot(true);
    connect(&m_retryTimer, &QTimer::timeout, this, &WebhookSender::pump);
}

// start() connects finished() to this object. m_receivers is declared after m_network and so
// destroyed before it; a late finish() would still use it.
WebhookSender::~WebhookSender()
{
    // The manager deletes its running replies after this object's own part is gone.
    for (QNetworkReply* reply : m_network.findChildren<QNetworkReply*>())
        reply->disconnect(this);
}

void WebhookSender::send(const QList<QUrl>& urls, const QByteArray& eventName, const QString& deliveryId,
                         const QByteArray& body, const QByteArray& signature)
{
    // Told only once the queues are settled: a receiver of the signal may send again.
    QList<std::pair<QUrl, QString>> droppedNow;
    for (const QUrl& url : urls) {
        Receiver& receiver = m_receivers[keyOf(url)];
        receiver.url = url;
        const auto full = [&] {
            return receiver.waiting.size() + receiver.running >= m_limits.queueCap;
        };
        // Running requests count towards the cap but cannot be pushed out. With a cap of 200, one
        // running and 199 waiting, the oldest waiting one makes room for the new one.
        while (full() && !receiver.waiting.isEmpty())
            droppedNow.append({url, receiver.waiting.takeFirst().id});
        // Still full only when the running requests alone reach the cap; then the new delivery
        // itself is dropped.
        if (full())
            droppedNow.append({url, deliveryId});
        else
            receiver.waiting.append({eventName, deliveryId, body, signature, 0, 0});
        // The list spans all receivers of this call, so its last entry tells whether this one lost
        // something. `dropping` limits the warning to one until pump() finds the queue empty.
        if (!droppedNow.isEmpty() && droppedNow.last().first == url && !receiver.dropping) {
            receiver.dropping = true;
            m_log.warning(
                QStringLiteral("Webhook ") + webhookOrigin(url) +
                QStringLiteral(": the receiver falls behind; its oldest events are dropped (at most ") +
                QString::number(m_limits.queueCap) + QStringLiteral(" wait)"));
        }
    }
    m_dropped += droppedNow.size();
    pump();
    for (const auto& [url, id] : droppedNow)
        emit deliveryFinished(url, id, false, QStringLiteral("dropped: the queue was full"));
}

qsizetype WebhookSender::pending() const
{
    qsizetype count = 0;
    for (const Receiver& receiver : m_receivers)
        count += receiver.waiting.size() + receiver.running;
    return count;
}

qsizetype WebhookSender::running() const
{
    qsizetype count = 0;
    for (const Receiver& receiver : m_receivers)
        count += receiver.running;
    return count;
}

void WebhookSender::pump()
{
    const qint64 now = m_clock.elapsed();
    for (auto it = m_receivers.begin(); it != m_receivers.end(); ++it) {
        Receiver& receiver = it.value();
        // The index stays after takeAt() because the next delivery moves into its place. A retry
        // not yet due is passed over, so newer deliveries go out during its pause.
        for (qsizetype i = 0; i < receiver.waiting.size() && receiver.running < m_limits.parallel;) {
            if (receiver.waiting.at(i).dueMs <= now)
                start(receiver, receiver.waiting.takeAt(i));
            else
                ++i;
        }
        if (receiver.waiting.isEmpty())
            receiver.dropping = false;
    }
    scheduleNextRetry();
}

void WebhookSender::scheduleNextRetry()
{
    const qint64 now = m_clock.elapsed();
    // One timer serves all receivers: at 2000 with retries due at 2500 and 4000 it starts for 500
    // ms, and the pump() it triggers sets it again for the later one.
    std::optional<qint64> next;
    for (const Receiver& receiver : m_receivers) {
        for (const Delivery& delivery : receiver.waiting) {
            if (delivery.dueMs > now && (!next || delivery.dueMs < *next))
                next = delivery.dueMs;
        }
    }
    if (next)
        m_retryTimer.start(int(*next - now));
    else
        m_retryTimer.stop();
}

void WebhookSender::start(Receiver& receiver, Delivery delivery)
{
    QNetworkRequest request(receiver.url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setHeader(QNetworkRequest::UserAgentHeader, m_userAgent);
    request.setRawHeader("X-Quorvel-Event", delivery.eventName);
    request.setRawHeader("X-Quorvel-Delivery", delivery.id.toLatin1());
    if (!delivery.signature.isEmpty())
        request.setRawHeader("X-Quorvel-Signature-256", delivery.signature);
    // A redirect could lead the body somewhere the setting never named.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    if (m_tls)
        request.setSslConfiguration(*m_tls);

    ++delivery.attempt;
    // A try begun before the exit leaves this false, so its failure may still be followed by one
    // more during the exit.
    delivery.triedAtExit = m_exiting;
    ++receiver.running;
    QNetworkReply* reply = m_network.post(request, delivery.body);
    // The answer's body means nothing to us; it is read away so it never piles up.
    connect(reply, &QNetworkReply::readyRead, reply, [reply] { reply->skip(reply->bytesAvailable()); });
    // The property is set first because abort() itself emits finished(), and finish() reads it
    // there. With the reply as context, the call lapses once the reply is deleted.
    QTimer::singleShot(m_limits.timeoutMs, reply, [reply] {
        reply->setProperty(TimedOutProperty, true);
        reply->abort();
    });
    // The key is captured rather than the reference: an insertion into the hash may move its
    // entries while the request runs.
    const QString key = keyOf(receiver.url);
    connect(reply, &QNetworkReply::finished, this,
            [this, reply, key, delivery = std::move(delivery)] { finish(reply, key, delivery); });
}

void WebhookSender::finish(QNetworkReply* reply, const QString& key, Delivery delivery)
{
    reply->deleteLater();
    Receiver& receiver = m_receivers[key];
    --receiver.running;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    bool delivered = false;
    bool retry = false;
    QString detail;
    // Tested before the status: headers with 200 may have arrived before the time ran out, and
    // would otherwise pass as delivered.
    if (reply->property(TimedOutProperty).toBool()) {
        detail =
            QStringLiteral("no answer within ") + QString::number(m_limits.timeoutMs) + QStringLiteral(" ms");
        retry = true;
    } else if (status >= 200 && status < 300) {
        delivered = true;
        detail = QStringLiteral("HTTP ") + QString::number(status);
    } else if (status == 0) {
        detail = reply->errorString();
        retry = true;
    } else {
        // Answers such as 302 or 404 are given up at once, without a retry.
        detail = QStringLiteral("HTTP ") + QString::number(status);
        // Only what may pass: a busy or failing server, a time-out on its side.
        retry = status == 408 || status == 429 || status >= 500;
    }

    if (delivered) {
        if (receiver.failing)
            m_log.info(QStringLiteral("Webhook ") + webhookOrigin(receiver.url) +
                       QStringLiteral(": delivered again"));
        receiver.failing = false;
        emit deliveryFinished(receiver.url, delivery.id, true, detail);
    } else if (retry && !delivery.triedAtExit && delivery.attempt < m_limits.attempts) {
        // With the default limits a failed attempt 1 shifts by 0 and waits 2000 ms, attempt 2
        // waits 4000, attempt 3 waits 8000, and attempt 4 is given up.
        delivery.dueMs = m_exiting ? 0
                                   : m_clock.elapsed() + qint64(m_limits.firstRetryDelayMs) *
                                                             (qint64(1) << (delivery.attempt - 1));
        // In front: it is older than everything waiting behind it.
        receiver.waiting.prepend(std::move(delivery));
    } else {
        if (!receiver.failing) {
            receiver.failing = true;
            m_log.warning(
                QStringLiteral("Webhook ") + webhookOrigin(receiver.url) +
                QStringLiteral(": not delivered (") + detail +
                QStringLiteral("); further failures of this receiver are not logged until it answers again"));
        }
        emit deliveryFinished(receiver.url, delivery.id, false, detail);
    }
    pump();
}

bool WebhookSender::finishForExit(int milliseconds)
{
    // Never set back: a delivery sent after this gets a single try.
    m_exiting = true;
    for (Receiver& receiver : m_receivers) {
        for (Delivery& delivery : receiver.waiting)
            delivery.dueMs = 0;
    }
    pump();
    // With nothing pending, no deliveryFinished would come to end the loop below early.
    if (pending() == 0)
        return true;
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    // finish() lowers the counts before it emits, so the last delivery already reads as zero here.
    connect(this, &WebhookSender::deliveryFinished, &loop, [this, &loop] {
        if (pending() == 0)
            loop.quit();
    });
    limit.start(milliseconds);
    loop.exec();
    return pending() == 0;
}
