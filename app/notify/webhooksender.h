#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QSslConfiguration>
#include <QTimer>
#include <QUrl>

#include <optional>

class LogWriter;
class QNetworkReply;

// Posts webhook bodies to their receivers from the event loop, never waiting for one: each
// receiver has its own bounded queue (when it is full the oldest delivery goes), one request at
// a time by default (events arrive in order while the receiver answers), each within a time
// limit, and failed ones retried with a doubling pause (a retried event may come after later ones).
// A receiver that keeps failing is logged once, and once more when it answers again.
class WebhookSender : public QObject
{
    Q_OBJECT
public:
    struct Limits
    {
        int timeoutMs = 10000;        // a whole request, headers to last byte
        int attempts = 4;             // the first and three retries
        int firstRetryDelayMs = 2000; // then 4 s, 8 s
        qsizetype queueCap = 200;     // deliveries waiting or running, per receiver
        int parallel = 1;             // requests at a time, per receiver: one keeps the order of events
    };

    explicit WebhookSender(LogWriter& log, QObject* parent = nullptr);
    ~WebhookSender() override;

    void setLimits(const Limits& limits) { m_limits = limits; }
    const Limits& limits() const { return m_limits; }
    // Certificates to check receivers with; the system's by default.
    void setTlsConfiguration(const QSslConfiguration& configuration) { m_tls = configuration; }
    void setUserAgent(const QByteArray& userAgent) { m_userAgent = userAgent; }

    // Queues one body for each receiver and returns at once. `signature` goes into the
    // X-Quorvel-Signature-256 header when not empty.
    void send(const QList<QUrl>& urls, const QByteArray& eventName, const QString& deliveryId,
              const QByteArray& body, const QByteArray& signature);

    // Deliveries waiting or running, over every receiver.
    qsizetype pending() const;
    qsizetype running() const;
    // Deliveries that a full queue pushed out, since the start.
    qint64 dropped() const { return m_dropped; }

    // At exit: every delivery not yet done gets one more try at once (what waits for a retry, and
    // what fails while the exit waits), running the event loop until all is done or `milliseconds`
    // have passed: a wake from the command line is still told, and a dead receiver holds the exit
    // no longer than that. True when nothing is left.
    bool finishForExit(int milliseconds);

signals:
    // Each delivery ends here once: `delivered`, or given up after its last attempt (`detail` says why).
    void deliveryFinished(const QUrl& url, const QString& deliveryId, bool delivered, const QString& detail);

private:
    struct Delivery
    {
        QByteArray eventName;
        QString id;
        QByteArray body;
        QByteArray signature;
        int attempt = 0;
        qint64 dueMs = 0;
        bool triedAtExit = false;
    };
    struct Receiver
    {
        QUrl url;
        QList<Delivery> waiting;
        int running = 0;
        bool failing = false;  // logged as failing, not yet answered again
        bool dropping = false; // logged as full, not yet emptied
    };

    void pump();
    void start(Receiver& receiver, Delivery delivery);
    void finish(QNetworkReply* reply, const QString& key, Delivery delivery);
    void scheduleNextRetry();

    LogWriter& m_log;
    Limits m_limits;
    QNetworkAccessManager m_network;
    std::optional<QSslConfiguration> m_tls;
    QByteArray m_userAgent = QByteArrayLiteral("Quorvel-Webhook");
    QHash<QString, Receiver> m_receivers;
    QElapsedTimer m_clock;
    QTimer m_retryTimer;
    qint64 m_dropped = 0;
    bool m_exiting = false;
};
