#include "lan/lantest.h"
#include "mqtt/mqttclient.h"
#include "mqtt/testbroker.h"

#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

// The client against a real mosquitto on loopback, inside the test's own network namespace.
class TestMqttClient : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void publishesAndReceivesRetained();
    void oversizedMessagesAreNotTaken();
    void connectsOnceTheBrokerComesUp();
    void reconnectsAndSubscribesAgainAfterABrokerRestart();
    void keptSessionReceivesWhatCameWhileAway_data();
    void keptSessionReceivesWhatCameWhileAway();
    void waitingPublishExpires();
    void logsInWithUserAndPassword_data();
    void logsInWithUserAndPassword();
    void cleanStopKeepsTheWill();
    void stopRightAfterPublishingLosesNothing();
    void tlsListener_data();
    void tlsListener();
    void slotMayWaitInAnEventLoop();

private:
    MqttClient::Options options(const QString& id = {}) const;
    // Collects messages of one client; waits for a marker so "nothing else came" needs no fixed wait.
    struct Inbox
    {
        QList<std::tuple<QString, QByteArray, bool>> messages;
        bool has(const QString& topic) const
        {
            return std::any_of(messages.begin(), messages.end(),
                               [&](const auto& m) { return std::get<0>(m) == topic; });
        }
    };
    static void collect(MqttClient& client, Inbox& inbox)
    {
        connect(&client, &MqttClient::messageReceived, &client,
                [&inbox](const QString& t, const QByteArray& p, bool r) {
                    inbox.messages.append({t, p, r});
                });
    }

    std::unique_ptr<TestBroker> m_broker;
};

MqttClient::Options TestMqttClient::options(const QString& id) const
{
    MqttClient::Options o;
    o.url = QStringLiteral("mqtt://127.0.0.1:%1").arg(m_broker->port());
    o.clientId = id;
    o.maxRetryDelayMs = 200;
    return o;
}

void TestMqttClient::init()
{
    ZUVO_REQUIRE_LAN();
    m_broker = std::make_unique<TestBroker>();
    m_broker->setListeners({QStringLiteral("127.0.0.1")}, TestBroker::freePort());
}

void TestMqttClient::cleanup()
{
    m_broker.reset();
}

void TestMqttClient::publishesAndReceivesRetained()
{
    QVERIFY2(m_broker->start(), qPrintable(m_broker->error()));
    MqttClient publisher;
    QSignalSpy up(&publisher, &MqttClient::connected);
    QVERIFY(publisher.start(options()));
    QVERIFY(up.wait(10000));
    QSignalSpy acknowledged(&publisher, &MqttClient::allPublished);
    QVERIFY(publisher.publish(QStringLiteral("q/state/a"), QByteArray("{\"x\":1}"), 1, true));
    QVERIFY(acknowledged.wait(10000));
    QCOMPARE(publisher.pendingPublishes(), 0);
    // Wildcards are no topic to publish to.
    QVERIFY(!publisher.publish(QStringLiteral("q/+/a"), "x", 0, false));

    MqttClient reader;
    Inbox inbox;
    collect(reader, inbox);
    reader.subscribe(QStringLiteral("q/#"), 1);
    QVERIFY(reader.start(options()));
    QTRY_VERIFY_WITH_TIMEOUT(inbox.has(QStringLiteral("q/state/a")), 10000);
    QCOMPARE(std::get<1>(inbox.messages.first()), QByteArray("{\"x\":1}"));
    QVERIFY(std::get<2>(inbox.messages.first())); // retained
    QVERIFY(publisher.publish(QStringLiteral("q/live"), QByteArray(70000, 'z'), 0, false));
    QTRY_VERIFY_WITH_TIMEOUT(inbox.has(QStringLiteral("q/live")), 10000);
    QCOMPARE(std::get<1>(inbox.messages.last()).size(), 70000);
    QVERIFY(!std::get<2>(inbox.messages.last()));
}

// Whoever may publish to a topic the program reads cannot make it hold a message of any size: the
// client names its largest packet, and the broker drops a larger message for it.
void TestMqttClient::oversizedMessagesAreNotTaken()
{
    QVERIFY2(m_broker->start(), qPrintable(m_broker->error()));
    MqttClient reader;
    Inbox inbox;
    collect(reader, inbox);
    reader.subscribe(QStringLiteral("q/#"), 1);
    QSignalSpy up(&reader, &MqttClient::connected);
    QVERIFY(reader.start(options()));
    QVERIFY(up.wait(10000));
    MqttClient publisher;
    MqttClient::Options unlimited = options();
    unlimited.maxPacketBytes = 0;
    QVERIFY(publisher.start(unlimited));
    QTRY_VERIFY_WITH_TIMEOUT(publisher.isConnected(), 10000);
    QVERIFY(publisher.publish(QStringLiteral("q/big"), QByteArray(4 * 1024 * 1024, 'b'), 1, false));
    QVERIFY(publisher.publish(QStringLiteral("q/fits"), QByteArray(200 * 1024, 'f'), 1, false));
    QVERIFY(publisher.publish(QStringLiteral("q/end"), "end", 1, false));
    QTRY_VERIFY_WITH_TIMEOUT(inbox.has(QStringLiteral("q/end")), 20000);
    QVERIFY(!inbox.has(QStringLiteral("q/big")));
    QVERIFY(inbox.has(QStringLiteral("q/fits")));
    QVERIFY(reader.isConnected());
}

void TestMqttClient::connectsOnceTheBrokerComesUp()
{
    MqttClient client;
    QSignalSpy lost(&client, &MqttClient::connectionLost);
    QVERIFY(client.start(options()));
    QVERIFY(lost.wait(10000)); // refused: nothing listens yet
    QCOMPARE(client.state(), MqttClient::State::WaitingToRetry);
    // Published while away: goes out on the connection.
    QVERIFY(client.publish(QStringLiteral("q/queued"), "1", 1, true));
    QCOMPARE(client.pendingPublishes(), 1);

    QVERIFY2(m_broker->start(), qPrintable(m_broker->error()));
    QSignalSpy acknowledged(&client, &MqttClient::allPublished);
    QTRY_VERIFY_WITH_TIMEOUT(client.isConnected(), 10000);
    QVERIFY(acknowledged.count() > 0 || acknowledged.wait(10000));

    MqttClient reader;
    Inbox inbox;
    collect(reader, inbox);
    reader.subscribe(QStringLiteral("q/queued"));
    QVERIFY(reader.start(options()));
    QTRY_VERIFY_WITH_TIMEOUT(inbox.has(QStringLiteral("q/queued")), 10000);
}

void TestMqttClient::reconnectsAndSubscribesAgainAfterABrokerRestart()
{
    QVERIFY2(m_broker->start(), qPrintable(m_broker->error()));
    MqttClient reader;
    Inbox inbox;
    collect(reader, inbox);
    reader.subscribe(QStringLiteral("q/after"));
    QSignalSpy up(&reader, &MqttClient::connected);
    QVERIFY(reader.start(options()));
    QVERIFY(up.wait(10000));

    QSignalSpy lost(&reader, &MqttClient::connectionLost);
    m_broker->stop();
    QVERIFY(lost.count() > 0 || lost.wait(10000));
    QVERIFY2(m_broker->start(), qPrintable(m_broker->error()));
    QTRY_COMPARE_WITH_TIMEOUT(up.count(), 2, 15000);

    // The broker kept nothing (no persistence), so this arrives only if the client subscribed again.
    MqttClient publisher;
    QVERIFY(publisher.start(options()));
    QTRY_VERIFY_WITH_TIMEOUT(publisher.isConnected(), 10000);
    QVERIFY(publisher.publish(QStringLiteral("q/after"), "x", 1, false));
    QTRY_VERIFY_WITH_TIMEOUT(inbox.has(QStringLiteral("q/after")), 10000);
}

void TestMqttClient::keptSessionReceivesWhatCameWhileAway_data()
{
    QTest::addColumn<quint32>("expiry");
    QTest::addColumn<bool>("arrives");
    QTest::newRow("within its expiry") << quint32(60) << true;
    QTest::newRow("expired while away") << quint32(1) << false;
}

void TestMqttClient::keptSessionReceivesWhatCameWhileAway()
{
    QFETCH(quint32, expiry);
    QFETCH(bool, arrives);
    QVERIFY2(m_broker->start(), qPrintable(m_broker->error()));
    MqttClient::Options relayOptions = options(QStringLiteral("relay-test"));
    relayOptions.sessionExpirySeconds = 3600;
    {
        MqttClient relay;
        relay.subscribe(QStringLiteral("q/cmd"), 1);
        QSignalSpy up(&relay, &MqttClient::connected);
        QVERIFY(relay.start(relayOptions));
        QVERIFY(up.wait(10000));
        relay.stop();
    }
    MqttClient central;
    QVERIFY(central.start(options()));
    QTRY_VERIFY_WITH_TIMEOUT(central.isConnected(), 10000);
    QSignalSpy acknowledged(&central, &MqttClient::allPublished);
    QVERIFY(central.publish(QStringLiteral("q/cmd"), "wake", 1, false, expiry));
    QVERIFY(acknowledged.wait(10000));
    if (!arrives)
        QTest::qWait(2100); // the message's whole life passes while the relay is away
    QVERIFY(central.publish(QStringLiteral("q/cmd"), "marker", 1, false, 60));
    QVERIFY(acknowledged.wait(10000));

    MqttClient relay;
    Inbox inbox;
    collect(relay, inbox);
    QSignalSpy up(&relay, &MqttClient::connected);
    QVERIFY(relay.start(relayOptions));
    QVERIFY(up.wait(10000));
    QCOMPARE(up.first().first().toBool(), true); // session present
    QTRY_VERIFY_WITH_TIMEOUT(std::any_of(inbox.messages.begin(), inbox.messages.end(),
                                         [](const auto& m) { return std::get<1>(m) == "marker"; }),
                             10000);
    const bool woke = std::any_of(inbox.messages.begin(), inbox.messages.end(),
                                  [](const auto& m) { return std::get<1>(m) == "wake"; });
    QCOMPARE(woke, arrives);
}

void TestMqttClient::waitingPublishExpires()
{
    // A wake queued while the broker is down must not go out once its expiry has passed.
    MqttClient central;
    QSignalSpy lost(&central, &MqttClient::connectionLost);
    QVERIFY(central.start(options()));
    QVERIFY(lost.wait(10000));
    QVERIFY(central.publish(QStringLiteral("q/cmd"), "late", 1, false, 1));
    QVERIFY(central.publish(QStringLiteral("q/cmd"), "fresh", 1, false, 60));
    QTest::qWait(1100);

    QVERIFY2(m_broker->start(), qPrintable(m_broker->error()));
    MqttClient reader;
    Inbox inbox;
    collect(reader, inbox);
    reader.subscribe(QStringLiteral("q/cmd"));
    QVERIFY(reader.start(options()));
    QTRY_VERIFY_WITH_TIMEOUT(reader.isConnected(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(central.isConnected(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(inbox.has(QStringLiteral("q/cmd")), 10000);
    QCOMPARE(inbox.messages.size(), 1);
    QCOMPARE(std::get<1>(inbox.messages.first()), QByteArray("fresh"));
}

void TestMqttClient::logsInWithUserAndPassword_data()
{
    QTest::addColumn<QByteArray>("password");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("right password") << QByteArray("c0rrect-h0rse") << true;
    QTest::newRow("wrong password") << QByteArray("wr0ng-b4ttery") << false;
}

void TestMqttClient::logsInWithUserAndPassword()
{
    QFETCH(QByteArray, password);
    QFETCH(bool, accepted);
    m_broker->setUser(QStringLiteral("relay"), QByteArray("c0rrect-h0rse"));
    QVERIFY2(m_broker->start(), qPrintable(m_broker->error()));
    MqttClient::Options o = options();
    o.url = QStringLiteral("mqtt://relay@127.0.0.1:%1").arg(m_broker->port());
    o.password = password;
    o.maxRetryDelayMs = 4000;
    MqttClient client;
    QSignalSpy up(&client, &MqttClient::connected);
    QSignalSpy lost(&client, &MqttClient::connectionLost);
    QVERIFY(client.start(o));
    if (accepted) {
        QVERIFY(up.wait(10000));
        return;
    }
    QVERIFY(lost.wait(10000));
    const QString reason = lost.first().first().toString();
    QVERIFY2(reason.contains(QStringLiteral("authoriz"), Qt::CaseInsensitive) ||
                 reason.contains(QStringLiteral("password"), Qt::CaseInsensitive),
             qPrintable(reason));
    QVERIFY(!reason.contains(QString::fromUtf8(password)));
    QVERIFY2(reason.contains(QStringLiteral("not authorised")), qPrintable(reason));
    QVERIFY(client.loginRefused());
    // A wrong password is not tried again after a second: the next try waits the longest delay.
    QTest::qWait(2500);
    QCOMPARE(lost.count(), 1);
    QCOMPARE(up.count(), 0);
}

void TestMqttClient::cleanStopKeepsTheWill()
{
    QVERIFY2(m_broker->start(), qPrintable(m_broker->error()));
    MqttClient watcher;
    Inbox inbox;
    collect(watcher, inbox);
    watcher.subscribe(QStringLiteral("q/relay"));
    watcher.subscribe(QStringLiteral("q/relay-marker"));
    QVERIFY(watcher.start(options()));
    QTRY_VERIFY_WITH_TIMEOUT(watcher.isConnected(), 10000);

    // A clean stop keeps the will to the broker ...
    MqttClient::Options o = options();
    o.will = {QStringLiteral("q/relay"), "offline", 1, true};
    {
        MqttClient relay;
        QVERIFY(relay.start(o));
        QTRY_VERIFY_WITH_TIMEOUT(relay.isConnected(), 10000);
        QVERIFY(relay.publish(QStringLiteral("q/relay"), "online", 1, true));
        QTRY_VERIFY_WITH_TIMEOUT(inbox.has(QStringLiteral("q/relay")), 10000);
    }
    // The will waits at the broker for an abrupt end (the relay test kills one); after a clean stop
    // only "online" was ever seen.
    MqttClient marker;
    QVERIFY(marker.start(options()));
    QTRY_VERIFY_WITH_TIMEOUT(marker.isConnected(), 10000);
    QVERIFY(marker.publish(QStringLiteral("q/relay-marker"), "m", 1, false));
    QTRY_VERIFY_WITH_TIMEOUT(inbox.has(QStringLiteral("q/relay-marker")), 10000);
    QCOMPARE(std::get<1>(inbox.messages.first()), QByteArray("online"));
    QCOMPARE(inbox.messages.size(), 2);
}

// Messages published just before stop() reach the broker, although the broker's copies of them
// (the client reads its own topics) wait unread in the client's socket when it closes: a socket
// closed with unread data is reset, and the broker drops what it had not read yet.
void TestMqttClient::stopRightAfterPublishingLosesNothing()
{
    QVERIFY2(m_broker->start(), qPrintable(m_broker->error()));
    constexpr int count = 200;
    {
        MqttClient client;
        client.subscribe(QStringLiteral("s/#"));
        QVERIFY(client.start(options()));
        QTRY_VERIFY_WITH_TIMEOUT(client.isConnected(), 10000);
        QVERIFY(client.publish(QStringLiteral("s/first"), "x", 1, true));
        QTRY_COMPARE_WITH_TIMEOUT(client.pendingPublishes(), 0, 10000);
        for (int i = 0; i < count; ++i)
            QVERIFY(client.publish(QStringLiteral("s/%1").arg(i), QByteArray(100, 'x'), 1, true));
        client.stop();
    }
    MqttClient reader;
    Inbox inbox;
    collect(reader, inbox);
    reader.subscribe(QStringLiteral("s/#"));
    reader.subscribe(QStringLiteral("s-marker"));
    QVERIFY(reader.start(options()));
    QTRY_VERIFY_WITH_TIMEOUT(reader.isConnected(), 10000);
    QVERIFY(reader.publish(QStringLiteral("s-marker"), "m", 1, false));
    QTRY_VERIFY_WITH_TIMEOUT(inbox.has(QStringLiteral("s-marker")), 10000);
    QCOMPARE(inbox.messages.size(), count + 2); // every retained one, the first and the marker
}

namespace {
// An authority of the test's own and a broker certificate it signed for 127.0.0.1, in `dir`.
bool makeCertificates(const QString& dir)
{
    QFile extensions(dir + QStringLiteral("/san.ext"));
    if (!extensions.open(QIODevice::WriteOnly))
        return false;
    extensions.write("subjectAltName=IP:127.0.0.1\n");
    extensions.close();
    const auto openssl = [&dir](const QStringList& arguments) {
        QProcess process;
        process.setWorkingDirectory(dir);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QStringLiteral("openssl"), arguments);
        return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit &&
               process.exitCode() == 0;
    };
    const QStringList key{QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                          QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
    return openssl(QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + key +
                   QStringList{QStringLiteral("-keyout"), QStringLiteral("ca.key"), QStringLiteral("-out"),
                               QStringLiteral("ca.pem"), QStringLiteral("-days"), QStringLiteral("2"),
                               QStringLiteral("-subj"), QStringLiteral("/CN=Quorvel test authority")}) &&
           openssl(QStringList{QStringLiteral("req")} + key +
                   QStringList{QStringLiteral("-keyout"), QStringLiteral("broker.key"),
                               QStringLiteral("-out"), QStringLiteral("broker.csr"), QStringLiteral("-subj"),
                               QStringLiteral("/CN=127.0.0.1")}) &&
           openssl({QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"),
                    QStringLiteral("broker.csr"), QStringLiteral("-CA"), QStringLiteral("ca.pem"),
                    QStringLiteral("-CAkey"), QStringLiteral("ca.key"), QStringLiteral("-CAcreateserial"),
                    QStringLiteral("-out"), QStringLiteral("broker.pem"), QStringLiteral("-days"),
                    QStringLiteral("2"), QStringLiteral("-extfile"), QStringLiteral("san.ext")});
}
} // namespace

void TestMqttClient::tlsListener_data()
{
    QTest::addColumn<bool>("withCaFile");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("failedCheck"); // empty: it connects
    QTest::newRow("the broker's authority as CA file") << true << QStringLiteral("127.0.0.1") << QString();
    QTest::newRow("the system's authorities, which do not know it")
        << false << QStringLiteral("127.0.0.1") << QStringLiteral("issuer certificate");
    QTest::newRow("an address the certificate does not name")
        << true << QStringLiteral("127.0.0.2") << QStringLiteral("host name did not match");
}

// mqtts:// against a TLS listener whose certificate the test's own authority signed: the client
// trusts it only with that authority's file, and then talks over it.
void TestMqttClient::tlsListener()
{
    QFETCH(bool, withCaFile);
    const QString dir = m_broker->directory();
    QVERIFY(makeCertificates(dir));
    const quint16 tlsPort = TestBroker::freePort();
    QFETCH(QString, host);
    QFETCH(QString, failedCheck);
    m_broker->addConfig("listener " + QByteArray::number(tlsPort) + ' ' + host.toLatin1() + "\ncertfile " +
                        QFile::encodeName(dir + QStringLiteral("/broker.pem")) + "\nkeyfile " +
                        QFile::encodeName(dir + QStringLiteral("/broker.key")) + '\n');
    QVERIFY2(m_broker->start(), qPrintable(m_broker->error()));

    MqttClient client;
    Inbox inbox;
    collect(client, inbox);
    client.subscribe(QStringLiteral("tls/echo"));
    QSignalSpy lost(&client, &MqttClient::connectionLost);
    MqttClient::Options o = options();
    o.url = QStringLiteral("mqtts://%1:%2").arg(host).arg(tlsPort);
    if (withCaFile)
        o.caFile = dir + QStringLiteral("/ca.pem");
    QVERIFY(client.start(o));
    if (!failedCheck.isEmpty()) {
        // Says which check the certificate failed, not only that the handshake did.
        QVERIFY(lost.wait(20000));
        QVERIFY(!client.isConnected());
        const QString reason = lost.first().first().toString();
        QVERIFY2(reason.contains(failedCheck, Qt::CaseInsensitive), qPrintable(reason));
        return;
    }
    QTRY_VERIFY_WITH_TIMEOUT(client.isConnected(), 20000);
    QVERIFY(client.publish(QStringLiteral("tls/echo"), "over TLS", 1, false));
    QTRY_VERIFY_WITH_TIMEOUT(inbox.has(QStringLiteral("tls/echo")), 10000);
    QCOMPARE(std::get<1>(inbox.messages.first()), QByteArray("over TLS"));
    QVERIFY(lost.isEmpty());
}

void TestMqttClient::slotMayWaitInAnEventLoop()
{
    // A slot that waits in an event loop (a secret store's question does) while more packets arrive:
    // the client must not call into libmosquitto from inside its callback again, which would hang.
    QVERIFY2(m_broker->start(), qPrintable(m_broker->error()));
    MqttClient reader;
    QList<QByteArray> received;
    connect(&reader, &MqttClient::messageReceived, &reader,
            [&received](const QString&, const QByteArray& payload, bool) {
                received.append(payload);
                if (received.size() == 1) {
                    QEventLoop loop;
                    QTimer::singleShot(500, &loop, &QEventLoop::quit);
                    loop.exec();
                }
            });
    reader.subscribe(QStringLiteral("q/n"));
    QVERIFY(reader.start(options()));
    QTRY_VERIFY_WITH_TIMEOUT(reader.isConnected(), 10000);
    MqttClient publisher;
    QVERIFY(publisher.start(options()));
    QTRY_VERIFY_WITH_TIMEOUT(publisher.isConnected(), 10000);
    for (const char* payload : {"1", "2", "3"})
        QVERIFY(publisher.publish(QStringLiteral("q/n"), payload, 1, false));
    QTRY_COMPARE_WITH_TIMEOUT(received.size(), 3, 10000);
    QCOMPARE(received, (QList<QByteArray>{"1", "2", "3"}));
}

ZUVO_LAN_TEST_MAIN(TestMqttClient)
#include "tst_mqttclient.moc"
