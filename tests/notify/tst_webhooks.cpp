#include "core/records.h"
#include "notify/webhookreceiver.h"
#include "notify/webhooks.h"
#include "notify/webhooksender.h"
#include "notify/webhookurls.h"
#include "pluginhost/api/secretstore.h"
#include "settings/appsettings.h"
#include "support/slowsecretstore.h"
#include "support/testcertificate.h"
#include "support/testservices.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageAuthenticationCode>
#include <QSignalSpy>
#include <QTest>

namespace {
class MemorySecretStore : public SecretStore
{
public:
    QHash<QString, QString> secrets;
    int reads = 0;

    Result readSecret(const QString& key) override
    {
        ++reads;
        if (!secrets.contains(key))
            return {Status::NotFound, {}, QStringLiteral("not found")};
        return {Status::Ok, secrets.value(key), {}};
    }
    Result writeSecret(const QString& key, const QString& secret) override
    {
        secrets.insert(key, secret);
        return {Status::Ok, {}, {}};
    }
    Result deleteSecret(const QString& key) override
    {
        secrets.remove(key);
        return {Status::Ok, {}, {}};
    }
};

HostRecord sampleHost()
{
    HostRecord host;
    host.hostName = QStringLiteral("büro \"pc\"");
    host.ipAddress = QStringLiteral("192.0.2.10");
    host.macAddress = QStringLiteral("00:11:22:AA:BB:CC");
    host.state = StateOnline;
    return host;
}

// Short limits so that retries and time-outs play out quickly; nothing is measured against them.
WebhookSender::Limits quickLimits()
{
    WebhookSender::Limits limits;
    limits.timeoutMs = 300;
    limits.attempts = 3;
    limits.firstRetryDelayMs = 20;
    return limits;
}

constexpr int WaitMs = 20000;
} // namespace

class TestWebhooks : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void urls_data();
    void urls();
    void logsNeitherPathNorQuery();
    void bodyAndHeaders_data();
    void bodyAndHeaders();
    void retries_data();
    void retries();
    void timeOutIsRetriedThenGivenUp();
    void deadReceiverStaysBounded_data();
    void deadReceiverStaysBounded();
    void slowReceiverDoesNotHoldTheEventLoop();
    void exitTriesOnceAndRetriesNothing();

private:
    TestCertificate m_certificate;
    QSslConfiguration m_trust;
};

void TestWebhooks::initTestCase()
{
    QString error;
    QVERIFY2(m_certificate.make(&error), qPrintable(error));
    m_trust = QSslConfiguration::defaultConfiguration();
    m_trust.setCaCertificates({m_certificate.certificate});
}

void TestWebhooks::urls_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QStringList>("accepted");
    QTest::addColumn<QStringList>("refused");
    QTest::newRow("https, twice, blanks and lines")
        << QStringLiteral("  https://a.example/hook\n\thttps://b.example:8443/x?k=1 https://a.example/hook ")
        << QStringList{QStringLiteral("https://a.example/hook"),
                       QStringLiteral("https://b.example:8443/x?k=1")}
        << QStringList{};
    QTest::newRow("http to loopback only")
        << QStringLiteral("http://127.0.0.1:8080/h http://[::1]/h http://localhost/h http://192.168.1.5/h "
                          "http://127.0.0.1.example/h")
        << QStringList{QStringLiteral("http://127.0.0.1:8080/h"), QStringLiteral("http://[::1]/h"),
                       QStringLiteral("http://localhost/h")}
        << QStringList{QStringLiteral("http://192.168.1.5/h"), QStringLiteral("http://127.0.0.1.example/h")};
    QTest::newRow("other schemes, credentials, no host")
        << QStringLiteral("ftp://a.example/ https://user:pw@a.example/ https:///path file:///etc/passwd hook")
        << QStringList{}
        << QStringList{QStringLiteral("ftp://a.example/"), QStringLiteral("https://user:pw@a.example/"),
                       QStringLiteral("https:///path"), QStringLiteral("file:///etc/passwd"),
                       QStringLiteral("hook")};
    QTest::newRow("empty") << QStringLiteral(" \n ") << QStringList{} << QStringList{};
}

void TestWebhooks::urls()
{
    QFETCH(QString, setting);
    QFETCH(QStringList, accepted);
    QFETCH(QStringList, refused);
    const WebhookUrls urls = parseWebhookUrls(setting);
    QStringList got;
    for (const QUrl& url : urls.accepted)
        got.append(url.toString());
    QCOMPARE(got, accepted);
    QCOMPARE(urls.refused, refused);
}

// Chat services put their key into the address; the log shows the receiver, never the key.
void TestWebhooks::logsNeitherPathNorQuery()
{
    TestServices test;
    WebhookReceiver receiver;
    QVERIFY(receiver.listen());
    receiver.script = {404};
    AppSettings settings;
    settings.webhookUrls = QStringLiteral("http://user:topsecret1@127.0.0.1/x ") +
                           receiver.url(QStringLiteral("/hooks/topsecret2?token=topsecret3")).toString() +
                           QStringLiteral(" http://192.0.2.1/topsecret4");
    MemorySecretStore secrets;
    Webhooks webhooks(test.log, settings, secrets);
    QSignalSpy finished(&webhooks.sender(), &WebhookSender::deliveryFinished);
    webhooks.hostStateChanged(sampleHost(), StateOffline);
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, WaitMs);
    QVERIFY(!finished.at(0).at(2).toBool());
    const QString log = test.lines.join(QLatin1Char('\n'));
    QVERIFY2(log.contains(QStringLiteral("HTTP 404")), qPrintable(log));
    QVERIFY2(log.contains(QStringLiteral("http://192.0.2.1 is not used")), qPrintable(log));
    QVERIFY2(!log.contains(QStringLiteral("topsecret")), qPrintable(log));
}

void TestWebhooks::bodyAndHeaders_data()
{
    QTest::addColumn<bool>("wake");
    QTest::addColumn<QString>("secret");
    // A store that answers late (as the desktop's does): the events wait for the secret, in order.
    QTest::addColumn<bool>("slowStore");
    QTest::newRow("state change, signed") << false << QStringLiteral("s3cret-ü") << false;
    QTest::newRow("wake, signed") << true << QStringLiteral("other") << false;
    QTest::newRow("state change, no secret") << false << QString() << false;
    QTest::newRow("wake, signed, slow store") << true << QStringLiteral("other") << true;
    QTest::newRow("state change, no secret, slow store") << false << QString() << true;
}

void TestWebhooks::bodyAndHeaders()
{
    QFETCH(bool, wake);
    QFETCH(QString, secret);
    QFETCH(bool, slowStore);
    TestServices test;
    WebhookReceiver receiver(m_certificate.certificate, m_certificate.key);
    QVERIFY(receiver.listen());
    AppSettings settings;
    settings.webhookUrls = receiver.url(QStringLiteral("/hook?site=home")).toString();
    MemorySecretStore memory;
    SlowSecretStore slow;
    if (!secret.isNull()) {
        memory.secrets.insert(Webhooks::SecretKey, secret);
        slow.secrets.insert(Webhooks::SecretKey, secret);
    }
    Webhooks webhooks(test.log, settings, slowStore ? static_cast<SecretStore&>(slow) : memory);
    webhooks.sender().setTlsConfiguration(m_trust);
    QSignalSpy finished(&webhooks.sender(), &WebhookSender::deliveryFinished);

    HostRecord host = sampleHost();
    const QDateTime before = QDateTime::currentDateTimeUtc();
    if (wake) {
        host.state = StateStarting;
        webhooks.hostWoken(host, StateOffline);
    } else {
        webhooks.hostStateChanged(host, StateOffline);
    }
    const QDateTime after = QDateTime::currentDateTimeUtc();
    // A second event reads the secret no more.
    webhooks.hostStateChanged(host, StateOnline);
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 2, WaitMs);
    QVERIFY(finished.at(0).at(2).toBool());
    QCOMPARE(slowStore ? slow.reads : memory.reads, 1);

    QCOMPARE(receiver.requests.size(), 2);
    const WebhookReceiver::Request& request = receiver.requests.first();
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.target, QByteArray("/hook?site=home"));
    QCOMPARE(request.headers.value("content-type"), QByteArray("application/json"));
    QVERIFY(request.headers.value("user-agent").startsWith("Quorvel-Webhook/"));
    QCOMPARE(request.headers.value("x-quorvel-event"), wake ? QByteArray("wake") : QByteArray("state"));

    QJsonParseError error;
    const QJsonObject body = QJsonDocument::fromJson(request.body, &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(body.keys(),
             QStringLiteral("delivery event ip mac name previous state time").split(QLatin1Char(' ')));
    QCOMPARE(body.value(QLatin1String("event")).toString(),
             wake ? QStringLiteral("wake") : QStringLiteral("state"));
    QCOMPARE(body.value(QLatin1String("name")).toString(), QStringLiteral("büro \"pc\""));
    QCOMPARE(body.value(QLatin1String("ip")).toString(), QStringLiteral("192.0.2.10"));
    QCOMPARE(body.value(QLatin1String("mac")).toString(), QStringLiteral("00:11:22:AA:BB:CC"));
    QCOMPARE(body.value(QLatin1String("state")).toString(),
             wake ? QStringLiteral("starting") : QStringLiteral("online"));
    QCOMPARE(body.value(QLatin1String("previous")).toString(), QStringLiteral("offline"));
    QCOMPARE(body.value(QLatin1String("delivery")).toString().toLatin1(),
             request.headers.value("x-quorvel-delivery"));
    QVERIFY(body.value(QLatin1String("delivery")) !=
            QJsonDocument::fromJson(receiver.requests.at(1).body).object().value(QLatin1String("delivery")));
    const QString timeText = body.value(QLatin1String("time")).toString();
    QVERIFY2(timeText.endsWith(QLatin1Char('Z')), qPrintable(timeText));
    const QDateTime time = QDateTime::fromString(timeText, Qt::ISODateWithMs);
    QVERIFY(time.isValid());
    QVERIFY(time >= before.addMSecs(-1) && time <= after.addMSecs(1));

    if (secret.isNull()) {
        QVERIFY(!request.headers.contains("x-quorvel-signature-256"));
    } else {
        const QByteArray expected = "sha256=" + QMessageAuthenticationCode::hash(
                                                    request.body, secret.toUtf8(), QCryptographicHash::Sha256)
                                                    .toHex();
        QCOMPARE(request.headers.value("x-quorvel-signature-256"), expected);
    }
}

void TestWebhooks::retries_data()
{
    QTest::addColumn<QList<int>>("script");
    QTest::addColumn<int>("requests");
    QTest::addColumn<bool>("delivered");
    QTest::newRow("503, 503, then 200") << QList<int>{503, 503} << 3 << true;
    QTest::newRow("429, then 204") << QList<int>{429} << 2 << true;
    QTest::newRow("503 three times: given up") << QList<int>{503, 503, 503} << 3 << false;
    QTest::newRow("404 is not retried") << QList<int>{404} << 1 << false;
    QTest::newRow("a redirect is not followed") << QList<int>{302} << 1 << false;
}

void TestWebhooks::retries()
{
    QFETCH(QList<int>, script);
    QFETCH(int, requests);
    QFETCH(bool, delivered);
    TestServices test;
    WebhookReceiver receiver(m_certificate.certificate, m_certificate.key);
    QVERIFY(receiver.listen());
    receiver.script = script;
    receiver.location = receiver.url(QStringLiteral("/elsewhere")).toEncoded();
    WebhookSender sender(test.log);
    sender.setLimits(quickLimits());
    sender.setTlsConfiguration(m_trust);
    QSignalSpy finished(&sender, &WebhookSender::deliveryFinished);
    sender.send({receiver.url(QStringLiteral("/hook"))}, "state", QStringLiteral("id-1"), "{}", {});
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, WaitMs);
    QCOMPARE(finished.at(0).at(1).toString(), QStringLiteral("id-1"));
    QCOMPARE(finished.at(0).at(2).toBool(), delivered);
    QCOMPARE(receiver.requests.size(), requests);
    for (const WebhookReceiver::Request& request : receiver.requests) {
        QCOMPARE(request.target, QByteArray("/hook"));
        // A receiver can tell a retry from a new event.
        QCOMPARE(request.headers.value("x-quorvel-delivery"), QByteArray("id-1"));
    }
    QCOMPARE(sender.pending(), 0);
}

void TestWebhooks::timeOutIsRetriedThenGivenUp()
{
    TestServices test;
    WebhookReceiver receiver(m_certificate.certificate, m_certificate.key);
    QVERIFY(receiver.listen());
    receiver.silent = true;
    WebhookSender sender(test.log);
    sender.setLimits(quickLimits());
    sender.setTlsConfiguration(m_trust);
    QSignalSpy finished(&sender, &WebhookSender::deliveryFinished);
    sender.send({receiver.url(QStringLiteral("/hook"))}, "state", QStringLiteral("id-1"), "{}", {});
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, WaitMs);
    QVERIFY(!finished.at(0).at(2).toBool());
    QVERIFY2(finished.at(0).at(3).toString().startsWith(QStringLiteral("no answer within")),
             qPrintable(finished.at(0).at(3).toString()));
    QCOMPARE(receiver.requests.size(), 3);
    QCOMPARE(sender.pending(), 0);
    // One warning for the receiver, however often it failed.
    QCOMPARE(test.lines.filter(QStringLiteral("not delivered")).size(), 1);
}

void TestWebhooks::deadReceiverStaysBounded_data()
{
    QTest::addColumn<bool>("silent");
    QTest::newRow("nobody listens") << false;
    QTest::newRow("accepts, never answers") << true;
}

void TestWebhooks::deadReceiverStaysBounded()
{
    QFETCH(bool, silent);
    TestServices test;
    WebhookReceiver receiver(m_certificate.certificate, m_certificate.key);
    QVERIFY(receiver.listen());
    receiver.silent = true;
    const QUrl url = receiver.url(QStringLiteral("/hook"));
    if (!silent)
        receiver.close();
    WebhookSender sender(test.log);
    WebhookSender::Limits limits = quickLimits();
    limits.queueCap = 5;
    limits.parallel = 2;
    sender.setLimits(limits);
    sender.setTlsConfiguration(m_trust);
    QSignalSpy finished(&sender, &WebhookSender::deliveryFinished);
    constexpr int events = 300;
    qsizetype mostPending = 0;
    for (int i = 0; i < events; ++i) {
        sender.send({url}, "state", QString::number(i), QByteArray(200, 'x'), {});
        mostPending = std::max(mostPending, sender.pending());
        QVERIFY(sender.running() <= limits.parallel);
        if (i % 10 == 0)
            QCoreApplication::processEvents();
    }
    QCOMPARE(mostPending, limits.queueCap);
    QVERIFY(sender.dropped() > 0);
    QTRY_COMPARE_WITH_TIMEOUT(sender.pending(), 0, WaitMs);
    // Every event ended exactly once, none delivered, and the log did not grow with them.
    QCOMPARE(finished.size(), events);
    QSet<QString> ids;
    for (const QList<QVariant>& end : finished) {
        QVERIFY(!end.at(2).toBool());
        ids.insert(end.at(1).toString());
    }
    QCOMPARE(ids.size(), events);
    QCOMPARE(test.lines.filter(QStringLiteral("falls behind")).size(), 1);
    QCOMPARE(test.lines.filter(QStringLiteral("not delivered")).size(), 1);
}

// The window goes on while a receiver takes its time: sending never runs a loop of its own.
void TestWebhooks::slowReceiverDoesNotHoldTheEventLoop()
{
    TestServices test;
    WebhookReceiver receiver(m_certificate.certificate, m_certificate.key);
    QVERIFY(receiver.listen());
    receiver.silent = true;
    WebhookSender sender(test.log);
    WebhookSender::Limits limits;
    limits.timeoutMs = 10 * 60 * 1000; // the request stays open for the whole test
    sender.setLimits(limits);
    sender.setTlsConfiguration(m_trust);
    int ticks = 0;
    QTimer tick;
    connect(&tick, &QTimer::timeout, this, [&ticks] { ++ticks; });
    tick.start(0);
    bool queuedRan = false;
    QMetaObject::invokeMethod(
        this, [&queuedRan] { queuedRan = true; }, Qt::QueuedConnection);
    sender.send({receiver.url(QStringLiteral("/hook"))}, "wake", QStringLiteral("id-1"), "{}", {});
    QVERIFY(!queuedRan);
    QTRY_COMPARE_WITH_TIMEOUT(receiver.requests.size(), 1, WaitMs);
    const int ticksAtArrival = ticks;
    QTRY_VERIFY_WITH_TIMEOUT(ticks > ticksAtArrival + 50, WaitMs);
    QVERIFY(queuedRan);
    QCOMPARE(sender.running(), 1);
}

void TestWebhooks::exitTriesOnceAndRetriesNothing()
{
    TestServices test;
    WebhookReceiver receiver(m_certificate.certificate, m_certificate.key);
    QVERIFY(receiver.listen());
    receiver.script = {503, 503, 503, 503};
    WebhookSender sender(test.log);
    WebhookSender::Limits limits = quickLimits();
    limits.firstRetryDelayMs = 60 * 60 * 1000; // a retry would come only after the exit
    sender.setLimits(limits);
    sender.setTlsConfiguration(m_trust);
    QSignalSpy finished(&sender, &WebhookSender::deliveryFinished);
    sender.send({receiver.url(QStringLiteral("/a"))}, "wake", QStringLiteral("id-1"), "{}", {});
    QTRY_COMPARE_WITH_TIMEOUT(receiver.requests.size(), 1, WaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(sender.running(), 0, WaitMs);
    sender.send({receiver.url(QStringLiteral("/b"))}, "wake", QStringLiteral("id-2"), "{}", {});
    // The waiting retry goes once more at once; the running one fails during the exit and gets one
    // more try at once; after that, nothing is retried.
    QVERIFY(sender.finishForExit(WaitMs));
    QCOMPARE(receiver.requests.size(), 4);
    QCOMPARE(finished.size(), 2);
    QCOMPARE(sender.pending(), 0);
}

QTEST_GUILESS_MAIN(TestWebhooks)
#include "tst_webhooks.moc"
