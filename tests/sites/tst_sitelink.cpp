#include "core/hostinventory.h"
#include "core/logwriter.h"
#include "core/records.h"
#include "lan/lantest.h"
#include "lang/language.h"
#include "mqtt/mqttclient.h"
#include "mqtt/testbroker.h"
#include "sites/sitelink.h"
#include "sites/sitemessages.h"

#include <QDateTime>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <QTimer>

#include <atomic>

#include <memory>

using namespace SiteMessages;

namespace {
constexpr int Hosts = 300;
// Far fewer than the burst: a broker cuts a client's queue of QoS 1 messages at this length.
constexpr QByteArrayView QueueLimit = "max_queued_messages 10\n";
const QString Site = QStringLiteral("burst");

QString macOf(int host)
{
    return QStringLiteral("02:00:00:00:%1:%2")
        .arg(host >> 8, 2, 16, QLatin1Char('0'))
        .arg(host & 0xFF, 2, 16, QLatin1Char('0'));
}
} // namespace

// The central program's site link against a real mosquitto on loopback of the test's own
// network namespace, with a relay played by a client of the test.
class TestSiteLink : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void everyStateOfABurstArrives_data();
    void everyStateOfABurstArrives();
    void hostsEditedInPlaceFollowTheirSite();
    void sitesSayWhetherTheirRelaysAreUp();

private:
    MqttClient::Options relayOptions() const;
    bool publishStates();
    int onlineHosts() const;

    Language m_language;
    LogWriter m_log{m_language};
    HostInventory m_inventory;
    std::unique_ptr<TestBroker> m_broker;
};

void TestSiteLink::init()
{
    ZUVO_REQUIRE_LAN();
    m_broker = std::make_unique<TestBroker>();
    m_broker->setListeners({QStringLiteral("127.0.0.1")}, TestBroker::freePort());
    m_broker->addConfig(QueueLimit.toByteArray());
    QVERIFY2(m_broker->start(), qPrintable(m_broker->error()));
    m_inventory.hostTable.resize(Hosts);
    for (int i = 0; i < Hosts; ++i) {
        HostRecord host;
        host.hostName = QStringLiteral("h%1").arg(i);
        host.macAddress = macOf(i);
        host.ipAddress = QStringLiteral("10.9.%1.%2").arg(i / 200).arg(i % 200 + 1);
        host.subnetAddress = QStringLiteral("10.9.255.255");
        host.subnetMask = QStringLiteral("255.255.0.0");
        m_inventory.hostTable.store(i, host);
    }
    m_inventory.hostCount = Hosts;
}

void TestSiteLink::cleanup()
{
    m_broker.reset();
}

MqttClient::Options TestSiteLink::relayOptions() const
{
    MqttClient::Options options;
    options.url = QStringLiteral("mqtt://127.0.0.1:%1").arg(m_broker->port());
    return options;
}

// As the relay does: each state retained at QoS 1, all at once. The relay runs in a thread of its
// own until the broker has acknowledged every state, so that the test's thread, where the link
// lives, can stay away from its socket meanwhile. False when it did not get there.
bool TestSiteLink::publishStates()
{
    std::atomic<bool> done = false;
    const MqttClient::Options options = relayOptions();
    std::unique_ptr<QThread> thread(QThread::create([this, &done, options] {
        MqttClient relay;
        QEventLoop loop;
        QTimer::singleShot(20000, &loop, &QEventLoop::quit);
        connect(&relay, &MqttClient::connected, &loop, &QEventLoop::quit);
        if (!relay.start(options))
            return;
        loop.exec();
        if (!relay.isConnected())
            return;
        relay.publish(relayTopic(Site), "online", 1, true);
        const QDateTime since = QDateTime::currentDateTimeUtc();
        for (int i = 0; i < Hosts; ++i) {
            const HostRecord& host = m_inventory.hostTable.at(i);
            relay.publish(stateTopic(Site, host.macAddress),
                          stateReportJson({host.hostName, host.ipAddress, ReportedState::Online, since}), 1,
                          true);
        }
        connect(&relay, &MqttClient::allPublished, &loop, &QEventLoop::quit);
        if (relay.pendingPublishes() > 0)
            loop.exec();
        done = relay.pendingPublishes() == 0;
        relay.stop();
    }));
    thread->start();
    // Not a slot of this thread runs until the relay is through: the link reads nothing meanwhile.
    thread->wait();
    return done;
}

int TestSiteLink::onlineHosts() const
{
    int online = 0;
    for (const HostRecord& host : m_inventory.hostTable)
        online += host.state == StateOnline ? 1 : 0;
    return online;
}

void TestSiteLink::everyStateOfABurstArrives_data()
{
    QTest::addColumn<bool>("linkFirst");
    QTest::newRow("retained states at the link's connection") << false;
    QTest::newRow("a burst while the link is connected") << true;
}

// The broker holds at most max_queued_messages of a QoS 1 subscription that the client has not
// acknowledged yet and drops the rest; the link subscribes to the states at QoS 0, which the broker
// writes out as they come.
void TestSiteLink::everyStateOfABurstArrives()
{
    ZUVO_REQUIRE_LAN();
    QFETCH(bool, linkFirst);
    SiteLink link(m_inventory, m_log);
    SiteLink::Config config;
    config.brokerUrl = relayOptions().url;
    config.map = SiteMap::parse(QStringLiteral("10.9.0.0/16=") + Site);
    if (linkFirst) {
        QVERIFY(link.start(config));
        QVERIFY(link.waitForRetainedStates(10000));
    }
    QVERIFY(publishStates());
    if (!linkFirst)
        QVERIFY(link.start(config));
    QTRY_COMPARE_WITH_TIMEOUT(onlineHosts(), Hosts, 20000);
    link.stop();
}

// The link indexes where each card and site is in the table; a host edited in place (another
// address) leaves or joins its site all the same.
void TestSiteLink::hostsEditedInPlaceFollowTheirSite()
{
    ZUVO_REQUIRE_LAN();
    SiteLink link(m_inventory, m_log);
    SiteLink::Config config;
    config.brokerUrl = relayOptions().url;
    config.map = SiteMap::parse(QStringLiteral("10.9.0.0/16=") + Site);
    QVERIFY(publishStates());
    QVERIFY(link.start(config));
    QTRY_COMPARE_WITH_TIMEOUT(onlineHosts(), Hosts, 20000);

    // Host 0 moves out of the site: probed here from now on, whatever the relay says of its card.
    HostRecord moved = m_inventory.hostTable.at(0);
    moved.ipAddress = QStringLiteral("192.0.2.1");
    moved.subnetAddress = QStringLiteral("192.0.2.255");
    m_inventory.hostTable.store(0, moved);
    MqttClient relay;
    QVERIFY(relay.start(relayOptions()));
    QTRY_VERIFY_WITH_TIMEOUT(relay.isConnected(), 10000);
    const auto report = [&relay](int host, ReportedState state) {
        return relay.publish(
            stateTopic(Site, macOf(host)),
            stateReportJson({QStringLiteral("h"), QString(), state, QDateTime::currentDateTimeUtc()}), 1,
            true);
    };
    QVERIFY(report(0, ReportedState::Offline));
    QVERIFY(report(1, ReportedState::Offline)); // after it: once host 1 shows it, host 0's has come
    QTRY_COMPARE_WITH_TIMEOUT(m_inventory.hostTable.at(1).state, qint32(StateOffline), 10000);
    QCOMPARE(m_inventory.hostTable.at(0).state, qint32(StateOnline));

    // Back into the site: the next display pass finds it, and it takes its relay's word.
    moved.ipAddress = QStringLiteral("10.9.0.1");
    m_inventory.hostTable.store(0, moved);
    link.followTable();
    QCOMPARE(m_inventory.hostTable.at(0).state, qint32(StateOffline));
    relay.stop();
    link.stop();
}

// What GET /api/v1/sites, the page and the window show: per site its relay's word, the hosts of the
// table in it and when it last spoke; a site whose relay never spoke is unknown, not offline.
void TestSiteLink::sitesSayWhetherTheirRelaysAreUp()
{
    ZUVO_REQUIRE_LAN();
    SiteLink link(m_inventory, m_log);
    SiteLink::Config config;
    config.brokerUrl = relayOptions().url;
    config.map =
        SiteMap::parse(QStringLiteral("10.9.0.0/24=") + Site + QStringLiteral("; 10.9.1.0/24=quiet"));
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    QVERIFY(publishStates());
    QVERIFY(link.start(config));
    QVERIFY(link.waitForRetainedStates(10000));
    QTRY_COMPARE_WITH_TIMEOUT(onlineHosts(), 200, 20000); // the relay of the other site says nothing
    const QJsonArray sites = QJsonDocument::fromJson(link.summariesJson()).array();
    QCOMPARE(sites.size(), 2);
    const QJsonObject burst = sites.at(0).toObject();
    QCOMPARE(burst.value(u"name").toString(), Site);
    QCOMPARE(burst.value(u"relay").toString(), QStringLiteral("online"));
    QCOMPARE(burst.value(u"hosts").toInt(), 200); // 10.9.0.x; the other hundred are in 10.9.1.x
    for (const char* time : {"since", "lastMessage"}) {
        const QDateTime when =
            QDateTime::fromString(burst.value(QLatin1String(time)).toString(), Qt::ISODate);
        QVERIFY2(when.isValid() && when >= before, time);
    }
    const QJsonObject quiet = sites.at(1).toObject();
    QCOMPARE(quiet.value(u"name").toString(), QStringLiteral("quiet"));
    QCOMPARE(quiet.value(u"relay").toString(), QStringLiteral("unknown"));
    QCOMPARE(quiet.value(u"hosts").toInt(), Hosts - 200);
    QCOMPARE(quiet.value(u"since").toString(), QString());
    QCOMPARE(quiet.value(u"lastMessage").toString(), QString());

    // Its relay gone (its will), the site says offline.
    MqttClient relay;
    QVERIFY(relay.start(relayOptions()));
    QTRY_VERIFY_WITH_TIMEOUT(relay.isConnected(), 10000);
    QVERIFY(relay.publish(relayTopic(Site), "offline", 1, true));
    QTRY_COMPARE_WITH_TIMEOUT(link.summaries().at(0).relayOnline, std::optional<bool>(false), 10000);
    relay.stop();
    link.stop();
}

ZUVO_LAN_TEST_MAIN(TestSiteLink)
#include "tst_sitelink.moc"
