#include "lan/lantest.h"
#include "notify/webhookreceiver.h"
#include "shell/appcontext.h"
#include "shell/zuvohome.h"
#include "wake/packetreceiver.h"

#include <QJsonDocument>
#include <QJsonObject>

// The program's events reach the webhooks: a state change of the display pass and a wake in the
// program's context, and a wake from the command line of a `/Close` run before it ends. Packets
// go to the loopback address only (inside the sandbox when there is one).
class TestWebhookWiring : public QObject
{
    Q_OBJECT

private slots:
    void stateChangesAndWakesArePosted();
    void unknownSpellsAreNoChange();
    void closeRunPostsItsWakeBeforeItEnds();
};

namespace {
constexpr int DeliveryWaitMs = 20000;

QJsonObject bodyOf(const WebhookReceiver::Request& request)
{
    return QJsonDocument::fromJson(request.body).object();
}

QString field(const QJsonObject& body, const char* name)
{
    return body.value(QLatin1String(name)).toString();
}
} // namespace

void TestWebhookWiring::stateChangesAndWakesArePosted()
{
    WebhookReceiver receiver;
    QVERIFY(receiver.listen());
    PacketReceiver packets;
    AppContext app;
    app.settings = AppSettings::defaults();
    app.settings.zuvoDestinationPort = packets.port();
    app.settings.webhookUrls = receiver.url(QStringLiteral("/hook")).toString();

    HostRecord host;
    host.hostName = QStringLiteral("pc1");
    host.ipAddress = QStringLiteral("127.0.0.1");
    host.macAddress = QStringLiteral("02:00:00:00:00:01");
    host.subnetAddress = QStringLiteral("127.0.0.1");
    host.subnetMask = QStringLiteral("255.255.255.255");
    host.state = StateOffline;
    host.previousState = StateOffline;
    app.inventory.hostTable.resize(1);
    app.inventory.hostTable.store(0, host);
    app.inventory.hostCount = 1;

    // Before start-up has completed a change is only logged.
    host.state = StateOnline;
    app.inventory.hostTable.store(0, host);
    app.status().refreshStatus(false);
    app.status().setStartupComplete(true);
    host = app.inventory.hostTable.at(0);
    host.state = StateOffline;
    app.inventory.hostTable.store(0, host);
    app.status().refreshStatus(false);
    QVERIFY(app.wake().wakeHost(0, true));

    QTRY_COMPARE_WITH_TIMEOUT(receiver.requests.size(), 2, DeliveryWaitMs);
    const QJsonObject change = bodyOf(receiver.requests.at(0));
    QCOMPARE(field(change, "event"), QStringLiteral("state"));
    QCOMPARE(field(change, "name"), QStringLiteral("pc1"));
    QCOMPARE(field(change, "state"), QStringLiteral("offline"));
    QCOMPARE(field(change, "previous"), QStringLiteral("online"));
    const QJsonObject wake = bodyOf(receiver.requests.at(1));
    QCOMPARE(field(wake, "event"), QStringLiteral("wake"));
    QCOMPARE(field(wake, "mac"), QStringLiteral("02:00:00:00:00:01"));
    QCOMPARE(field(wake, "state"), QStringLiteral("starting"));
    QCOMPARE(field(wake, "previous"), QStringLiteral("offline"));
    QVERIFY(!packets.collect().isEmpty());
}

// A site host goes unknown whenever its relay reconnects; its receivers hear only of real changes.
void TestWebhookWiring::unknownSpellsAreNoChange()
{
    WebhookReceiver receiver;
    QVERIFY(receiver.listen());
    AppContext app;
    app.settings = AppSettings::defaults();
    app.settings.webhookUrls = receiver.url(QStringLiteral("/hook")).toString();
    HostRecord host;
    host.hostName = QStringLiteral("pc2");
    host.macAddress = QStringLiteral("02:00:00:00:00:02");
    host.state = StateOnline;
    host.previousState = StateOnline;
    app.inventory.hostTable.resize(1);
    app.inventory.hostTable.store(0, host);
    app.inventory.hostCount = 1;
    app.status().setStartupComplete(true);
    for (const qint32 state : {StateUnknown, StateOnline, StateUnknown, StateUnknown, StateOffline}) {
        host = app.inventory.hostTable.at(0);
        host.state = state;
        app.inventory.hostTable.store(0, host);
        app.status().refreshStatus(false);
    }
    QTRY_COMPARE_WITH_TIMEOUT(receiver.requests.size(), 1, DeliveryWaitMs);
    const QJsonObject change = bodyOf(receiver.requests.at(0));
    QCOMPARE(field(change, "state"), QStringLiteral("offline"));
    QCOMPARE(field(change, "previous"), QStringLiteral("online"));
    QTest::qWait(500);
    QCOMPARE(receiver.requests.size(), 1);
}

void TestWebhookWiring::closeRunPostsItsWakeBeforeItEnds()
{
    ZuvoHome home;
    WebhookReceiver receiver;
    QVERIFY(receiver.listen());
    // The retry would be due after the run has ended: only the exit's own try brings it.
    receiver.script = {503};
    PacketReceiver packets;
    home.setSettings({{QStringLiteral("ZuvoDestinationPort"), QString::number(packets.port())},
                      {QStringLiteral("WebhookUrls"), receiver.url(QStringLiteral("/hook")).toString()}});
    const QString file =
        home.writeHostsFile(QStringLiteral("hosts.xml"),
                            {{QStringLiteral("pc1"), QStringLiteral("02:00:00:00:00:07"), QString()}});
    QCOMPARE(home.run({QStringLiteral("/Wake"), QStringLiteral("pc1"), QStringLiteral("/WakeFile"), file,
                       QStringLiteral("/Close")},
                      [] { QCoreApplication::processEvents(); }),
             0);
    QCOMPARE(receiver.requests.size(), 2);
    QCOMPARE(receiver.requests.at(1).body, receiver.requests.at(0).body);
    const QJsonObject wake = bodyOf(receiver.requests.at(1));
    QCOMPARE(field(wake, "event"), QStringLiteral("wake"));
    QCOMPARE(field(wake, "name"), QStringLiteral("pc1"));
    QCOMPARE(packets.collect().size(), 2);
}

ZUVO_LAN_TEST_MAIN(TestWebhookWiring)
#include "tst_webhookwiring.moc"
