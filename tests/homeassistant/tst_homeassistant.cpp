#include "core/hostinventory.h"
#include "homeassistant/discoveryconfig.h"
#include "homeassistant/homeassistantdiscovery.h"
#include "lan/lantest.h"
#include "mqtt/mqttclient.h"
#include "mqtt/testbroker.h"
#include "support/testservices.h"
#include "wake/packetsocket.h"
#include "wake/wakeengine.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkDatagram>
#include <QProcess>
#include <QUdpSocket>

#include <memory>

using namespace Qt::StringLiterals;

namespace {
// An upper limit and not a delay: the waits that use it end as soon as their condition holds.
constexpr int WaitMs = 20000;
const QString Marker = u"zz-test/marker"_s;

// Six 0xFF bytes and then the MAC sixteen times, 6 + 16 * 6 = 102 bytes for a full MAC. remove
// changes its string in place, hence the copy.
QByteArray magicPacketFor(const QString& mac)
{
    return QByteArray(6, char(0xFF)) + QByteArray::fromHex(QString(mac).remove(u':').toLatin1()).repeated(16);
}

// Hosts start offline. retainedConfigs sets one of them online itself, and pressWakesTheHost
// relies on the state changing from offline to starting.
HostRecord lanRecord(const QString& name, const QString& address, const QString& mac)
{
    HostRecord host;
    host.hostName = name;
    host.ipAddress = address;
    host.macAddress = mac;
    host.subnetAddress = u"192.0.2.255"_s;
    host.subnetMask = u"255.255.255.0"_s;
    host.state = StateOffline;
    return host;
}
} // namespace

// Home Assistant's discovery on a real mosquitto inside the test's network namespace: the
// retained configs as mosquitto_sub reads them, a press by mosquitto_pub waking a host of the
// virtual LAN, and a removed host's configs cleared.
class TestHomeAssistant : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void topicsAndKeys_data();
    void topicsAndKeys();
    void configsFollowTheDiscoverySchema_data();
    void configsFollowTheDiscoverySchema();
    void retainedConfigs();
    void pressWakesTheHost();
    void removedHostIsCleared();
    void staleConfigsOfAnEarlierRunAreCleared();
    void cleanupTestCase();

private:
    // What a fresh subscriber to `filter` gets retained: topic to payload (read up to a retained marker).
    QHash<QString, QByteArray> retained(const QString& filter);
    bool publishWithClient(const QString& topic, const QByteArray& payload, bool retain);
    void setHosts(const QList<HostRecord>& hosts);
    void startProgram();

    std::unique_ptr<VirtualLan> m_lan;
    // Handed out by m_lan and not deleted here. It stays null when initTestCase returns early, so
    // it may be used only after ZUVO_REQUIRE_LAN.
    LanHost* m_pc = nullptr;
    TestBroker m_broker;
    TestServices m_test;
    HostInventory m_inventory;
    PacketSocket m_socket;
    QUdpSocket m_receiver;
    std::unique_ptr<WakeEngine> m_wake;
    std::unique_ptr<MqttClient> m_client;
    // Declared after the client it is built on, so that it is destroyed first.
    std::unique_ptr<HomeAssistantDiscovery> m_discovery;
    DiscoveryTopics m_topics;
    const QString m_otherMac = u"02:aa:bb:cc:dd:02"_s;
};

void TestHomeAssistant::initTestCase()
{
    // Without the sandbox nothing is started. topicsAndKeys needs no network, and the other tests
    // begin with ZUVO_REQUIRE_LAN.
    if (!LanSandbox::active())
        return;
    m_lan = std::make_unique<VirtualLan>();
    m_pc = m_lan->addHost(u"192.0.2.11"_s);
    QVERIFY2(m_pc, qPrintable(m_lan->error()));
    m_broker.setListeners({u"127.0.0.1"_s}, TestBroker::freePort());
    QVERIFY2(m_broker.start(), qPrintable(m_broker.error()));
    // Port 0 lets the system choose a free port. The socket has to be bound before the engine asks
    // for its settings, because the callback below sends the wake packets to this port.
    QVERIFY(m_receiver.bind(QHostAddress::AnyIPv4, 0));
    m_wake = std::make_unique<WakeEngine>(m_test.services, m_inventory, m_socket, [this] {
        WakeSettings settings;
        settings.destinationPort = m_receiver.localPort();
        return settings;
    });
    // A marker after everything else, so that a reader knows it has all retained messages.
    QVERIFY(publishWithClient(Marker, "end", true));
}

void TestHomeAssistant::cleanupTestCase()
{
    // The discovery goes before the client it uses, and the broker stops last. The client is null
    // if no test called startProgram.
    m_discovery.reset();
    if (m_client)
        m_client->stop();
    m_client.reset();
    m_broker.stop();
}

void TestHomeAssistant::topicsAndKeys_data()
{
    QTest::addColumn<QString>("mac");
    QTest::addColumn<QString>("key");
    QTest::newRow("colons, upper case") << u"00:11:22:AA:BB:CC"_s << u"001122aabbcc"_s;
    QTest::newRow("dashes") << u"00-11-22-aa-bb-cc"_s << u"001122aabbcc"_s;
    QTest::newRow("plain") << u"001122AABBCC"_s << u"001122aabbcc"_s;
    QTest::newRow("too short") << u"00:11:22:aa:bb"_s << QString();
    QTest::newRow("not hex") << u"00:11:22:aa:bb:cg"_s << QString();
    // + and # are wildcards in MQTT topic filters and must not get into a topic by way of a MAC.
    QTest::newRow("topic characters") << u"00:11:22:aa:+b:#c"_s << QString();
    QTest::newRow("empty") << QString() << QString();
}

void TestHomeAssistant::topicsAndKeys()
{
    QFETCH(QString, mac);
    QFETCH(QString, key);
    QCOMPARE(discoveryMacKey(mac), key);
    // An empty key stands for no card, so there are no topics to check.
    if (key.isEmpty())
        return;
    QCOMPARE(buttonConfigTopic(m_topics, key), u"homeassistant/button/quorvel_"_s + key + u"_wake/config"_s);
    QCOMPARE(sensorConfigTopic(m_topics, key),
             u"homeassistant/binary_sensor/quorvel_"_s + key + u"/config"_s);
    // A wake topic leads back to its key. The three lines after it are near misses that must give
    // nothing: a state topic, a key in upper case, and an extra level before the key.
    QCOMPARE(macKeyOfWakeCommand(m_topics, wakeCommandTopic(m_topics, key)), key);
    QCOMPARE(macKeyOfWakeCommand(m_topics, hostStateTopic(m_topics, key)), QString());
    QCOMPARE(macKeyOfWakeCommand(m_topics, u"quorvel/central/ha/"_s + key.toUpper() + u"/wake"_s), QString());
    QCOMPARE(macKeyOfWakeCommand(m_topics, u"quorvel/central/ha/x/"_s + key + u"/wake"_s), QString());
}

// The configs as Home Assistant's MQTT discovery documents them (2025.10 and later): the entity id
// by default_entity_id (object_id is deprecated), an availability list that, for a host of a site,
// holds its relay's will as well as the program's, with availability_mode all.
void TestHomeAssistant::configsFollowTheDiscoverySchema_data()
{
    QTest::addColumn<bool>("button");
    QTest::addColumn<QString>("relayTopic");
    QTest::addColumn<QByteArray>("expected");
    const QByteArray device = R"("device":{"identifiers":["quorvel_0011223344aa"],)"
                              R"("connections":[["mac","00:11:22:33:44:aa"]],"name":"pc 1",)"
                              R"("manufacturer":"Quorvel","model":"Wake-on-LAN host"})";
    const QByteArray central =
        R"({"topic":"quorvel/central/status","payload_available":"online","payload_not_available":"offline"})";
    const QByteArray relay =
        R"({"topic":"quorvel/branch/relay","payload_available":"online","payload_not_available":"offline"})";
    const QByteArray button =
        R"({"name":"Wake","unique_id":"quorvel_0011223344aa_wake",)"
        R"("default_entity_id":"button.quorvel_0011223344aa_wake",)"
        R"("command_topic":"quorvel/central/ha/0011223344aa/wake","payload_press":"PRESS",)"
        R"("icon":"mdi:power",)" +
        device + R"(,"availability_mode":"all","availability":[)" + central;
    const QByteArray sensor =
        R"({"name":"Online","unique_id":"quorvel_0011223344aa",)"
        R"("default_entity_id":"binary_sensor.quorvel_0011223344aa","device_class":"connectivity",)"
        R"("state_topic":"quorvel/central/ha/0011223344aa/state",)"
        R"("value_template":"{% if value_json.state in ['online', 'shutting-down'] %}ON{% elif value_json.state in ['offline', 'starting'] %}OFF{% else %}None{% endif %}",)"
        R"("json_attributes_topic":"quorvel/central/ha/0011223344aa/state",)" +
        device + R"(,"availability_mode":"all","availability":[)" + central;
    QTest::newRow("button, host here") << true << QString() << QByteArray(button + "]}");
    QTest::newRow("sensor, host here") << false << QString() << QByteArray(sensor + "]}");
    QTest::newRow("button, site host")
        << true << u"quorvel/branch/relay"_s << QByteArray(button + ',' + relay + "]}");
    QTest::newRow("sensor, site host")
        << false << u"quorvel/branch/relay"_s << QByteArray(sensor + ',' + relay + "]}");
}

void TestHomeAssistant::configsFollowTheDiscoverySchema()
{
    QFETCH(bool, button);
    QFETCH(QString, relayTopic);
    QFETCH(QByteArray, expected);
    HostRecord host = lanRecord(u"pc 1"_s, u"192.0.2.11"_s, u"00:11:22:33:44:AA"_s);
    const QJsonObject config = QJsonDocument::fromJson(button ? buttonConfig(m_topics, host, relayTopic)
                                                              : sensorConfig(m_topics, host, relayTopic))
                                   .object();
    QJsonParseError error{};
    const QJsonObject want = QJsonDocument::fromJson(expected, &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    for (auto it = want.begin(); it != want.end(); ++it)
        QVERIFY2(config.value(it.key()) == it.value(), qPrintable(it.key()));
    QCOMPARE(config.keys(), want.keys());
}

bool TestHomeAssistant::publishWithClient(const QString& topic, const QByteArray& payload, bool retain)
{
    // With QoS 1 mosquitto_pub waits for the broker's acknowledgement, so a true result means that
    // the broker has the message. The payload travels as a program argument and therefore has to
    // be text.
    QStringList arguments{u"-h"_s, u"127.0.0.1"_s, u"-p"_s, QString::number(m_broker.port()), u"-q"_s, u"1"_s,
                          u"-t"_s, topic,          u"-m"_s, QString::fromUtf8(payload)};
    if (retain)
        arguments.append(u"-r"_s);
    QProcess pub;
    pub.start(u"mosquitto_pub"_s, arguments);
    return pub.waitForFinished(WaitMs) && pub.exitStatus() == QProcess::NormalExit && pub.exitCode() == 0;
}

QHash<QString, QByteArray> TestHomeAssistant::retained(const QString& filter)
{
    QProcess sub;
    // -v prints the topic, a blank and the payload. The marker's filter comes after the wanted
    // one, and its line ends the loop below. -W would end the program after 30 seconds, later than
    // the loop's own limit of 20.
    sub.start(u"mosquitto_sub"_s, {u"-h"_s, u"127.0.0.1"_s, u"-p"_s, QString::number(m_broker.port()),
                                   u"-v"_s, u"-t"_s, filter, u"-t"_s, Marker, u"-W"_s, u"30"_s});
    QByteArray output;
    QElapsedTimer clock;
    clock.start();
    // Ends at the marker, at the time limit or when the program stops. In the last two cases
    // whatever has arrived is still returned, so a caller sees missing topics and not an error.
    while (!output.contains(QByteArray(Marker.toUtf8() + " end\n")) && clock.elapsed() < WaitMs &&
           sub.state() != QProcess::NotRunning) {
        sub.waitForReadyRead(100);
        output += sub.readAllStandardOutput();
    }
    sub.terminate();
    sub.waitForFinished();
    QHash<QString, QByteArray> messages;
    for (const QByteArray& line : output.split('\n')) {
        // The first blank separates topic and payload, so blanks in the payload are kept. This
        // relies on topics without blanks and on payloads of a single line.
        const qsizetype blank = line.indexOf(' ');
        if (blank > 0 && !line.startsWith(Marker.toUtf8()))
            messages.insert(QString::fromUtf8(line.left(blank)), line.mid(blank + 1));
    }
    return messages;
}

void TestHomeAssistant::setHosts(const QList<HostRecord>& hosts)
{
    // The table keeps one row even for an empty list, so hostCount and not the table's size says
    // how many hosts there are.
    m_inventory.hostTable.resize(std::max<qsizetype>(hosts.size(), 1));
    for (qsizetype i = 0; i < hosts.size(); ++i)
        m_inventory.hostTable.store(i, hosts.at(i));
    m_inventory.hostCount = qint32(hosts.size());
}

void TestHomeAssistant::startProgram()
{
    // Stands for a program start, and on later calls for a restart. The old discovery goes first
    // because it was built on the client that is replaced next. The host list has to be set before
    // the call, as the discovery works from it.
    m_discovery.reset();
    if (m_client)
        m_client->stop();
    m_client = std::make_unique<MqttClient>();
    MqttClient::Options options;
    options.url = u"mqtt://127.0.0.1:"_s + QString::number(m_broker.port());
    // The broker publishes this will if the connection breaks off without a proper disconnect. It
    // is retained, so the handler below has to overwrite it with "online" on every connect.
    options.will = {m_topics.availability, "offline", 1, true};
    QString error;
    QVERIFY2(m_client->start(options, &error), qPrintable(error));
    connect(m_client.get(), &MqttClient::connected, m_client.get(),
            [this] { m_client->publish(m_topics.availability, "online", 1, true); });
    m_discovery = std::make_unique<HomeAssistantDiscovery>(*m_client, m_inventory, m_test.log, m_topics);
    m_discovery->setWakeRequest([this](qint32 host) { m_wake->wakeHost(host, false); });
    m_discovery->setEnabled(true);
    QTRY_VERIFY_WITH_TIMEOUT(m_client->isConnected(), WaitMs);
    // With no publish pending, a test can read the broker straight away without a fixed delay.
    QTRY_COMPARE_WITH_TIMEOUT(m_client->pendingPublishes(), 0, WaitMs);
}

void TestHomeAssistant::retainedConfigs()
{
    ZUVO_REQUIRE_LAN();
    HostRecord online = lanRecord(u"Büro PC"_s, m_pc->address, m_pc->macAddress.toUpper());
    online.state = StateOnline;
    setHosts({online, lanRecord(u"nas"_s, u"192.0.2.12"_s, m_otherMac),
              lanRecord(u"no card"_s, u"192.0.2.13"_s, u"not a mac"_s)});
    startProgram();

    const QString key = discoveryMacKey(m_pc->macAddress);
    const QHash<QString, QByteArray> configs = retained(u"homeassistant/#"_s);
    QCOMPARE(configs.size(), 4); // two hosts with a MAC, two configs each
    const QJsonObject button =
        QJsonDocument::fromJson(configs.value(buttonConfigTopic(m_topics, key))).object();
    const QJsonObject sensor =
        QJsonDocument::fromJson(configs.value(sensorConfigTopic(m_topics, key))).object();
    QCOMPARE(button.value(u"command_topic"_s).toString(), u"quorvel/central/ha/"_s + key + u"/wake"_s);
    QCOMPARE(button.value(u"payload_press"_s).toString(), u"PRESS"_s);
    QCOMPARE(button.value(u"unique_id"_s).toString(), u"quorvel_"_s + key + u"_wake"_s);
    QCOMPARE(sensor.value(u"unique_id"_s).toString(), u"quorvel_"_s + key);
    QCOMPARE(sensor.value(u"state_topic"_s).toString(), u"quorvel/central/ha/"_s + key + u"/state"_s);
    QCOMPARE(sensor.value(u"device_class"_s).toString(), u"connectivity"_s);
    for (const QJsonObject& config : {button, sensor}) {
        const QJsonArray availability = config.value(u"availability"_s).toArray();
        QCOMPARE(availability.size(), 1); // a host of no site
        QCOMPARE(availability.at(0).toObject().value(u"topic"_s).toString(), m_topics.availability);
        QCOMPARE(config.value(u"availability_mode"_s).toString(), u"all"_s);
        const QJsonObject device = config.value(u"device"_s).toObject();
        QCOMPARE(device.value(u"name"_s).toString(), u"Büro PC"_s);
        QCOMPARE(device.value(u"identifiers"_s).toArray(), QJsonArray{QString(u"quorvel_"_s + key)});
        QCOMPARE(device.value(u"connections"_s).toArray(),
                 (QJsonArray{QJsonArray{u"mac"_s, m_pc->macAddress.toLower()}}));
    }
    // One device for both entities: the same identifiers.
    QCOMPARE(button.value(u"device"_s), sensor.value(u"device"_s));

    const QHash<QString, QByteArray> states = retained(u"quorvel/central/#"_s);
    QCOMPARE(states.value(hostStateTopic(m_topics, key)), QByteArray(R"({"state":"online"})"));
    QCOMPARE(states.value(m_topics.availability), QByteArray("online"));

    // A change of state reaches the state topic on the next refresh.
    HostRecord changed = m_inventory.hostTable.at(0);
    changed.state = StateOffline;
    m_inventory.hostTable.store(0, changed);
    m_discovery->refresh();
    QTRY_COMPARE_WITH_TIMEOUT(m_client->pendingPublishes(), 0, WaitMs);
    QCOMPARE(retained(u"quorvel/central/#"_s).value(hostStateTopic(m_topics, key)),
             QByteArray(R"({"state":"offline"})"));
}

void TestHomeAssistant::pressWakesTheHost()
{
    ZUVO_REQUIRE_LAN();
    setHosts({lanRecord(u"pc1"_s, m_pc->address, m_pc->macAddress),
              lanRecord(u"nas"_s, u"192.0.2.12"_s, m_otherMac)});
    startProgram();
    while (m_receiver.hasPendingDatagrams())
        m_receiver.receiveDatagram();

    const QString key = discoveryMacKey(m_pc->macAddress);
    // Only the documented payload is a press.
    for (const QByteArray& other : {QByteArray("press"), QByteArray("ON"), QByteArray("PRESS ")})
        QVERIFY(publishWithClient(wakeCommandTopic(m_topics, key), other, false));
    QVERIFY(publishWithClient(wakeCommandTopic(m_topics, key), "PRESS", false));
    // A press for a card that is no host of the list wakes nothing.
    QVERIFY(publishWithClient(wakeCommandTopic(m_topics, u"0000000000ff"_s), "PRESS", false));
    QList<QByteArray> packets;
    const auto ignoredLogged = [this] {
        QMutexLocker lock(&m_test.linesMutex);
        return !m_test.lines.filter(u"a wake for 0000000000ff, which is no host of the list, is ignored"_s)
                    .isEmpty();
    };
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            while (m_receiver.hasPendingDatagrams())
                packets.append(m_receiver.receiveDatagram().data());
            return packets.size() >= 2 && ignoredLogged();
        }(),
        WaitMs);
    QCOMPARE(packets.first(), magicPacketFor(m_pc->macAddress));
    QCOMPARE(packets.count(magicPacketFor(m_pc->macAddress)), 2); // the wake's two packets, no more
    QCOMPARE(packets.size(), 2);
    QCOMPARE(m_inventory.hostTable.at(0).state, qint32(StateStarting));
}

void TestHomeAssistant::removedHostIsCleared()
{
    ZUVO_REQUIRE_LAN();
    setHosts({lanRecord(u"pc1"_s, m_pc->address, m_pc->macAddress),
              lanRecord(u"nas"_s, u"192.0.2.12"_s, m_otherMac)});
    startProgram();
    const QString kept = discoveryMacKey(m_pc->macAddress);
    const QString gone = discoveryMacKey(m_otherMac);
    // Shows that the config was there at first; otherwise its absence at the end would prove
    // nothing.
    QVERIFY(retained(u"homeassistant/#"_s).contains(buttonConfigTopic(m_topics, gone)));

    setHosts({lanRecord(u"pc1"_s, m_pc->address, m_pc->macAddress)});
    m_discovery->refresh();
    QTRY_COMPARE_WITH_TIMEOUT(m_client->pendingPublishes(), 0, WaitMs);
    // In MQTT an empty retained payload deletes the stored message, so a cleared topic is missing
    // altogether and does not show up with an empty value.
    const QHash<QString, QByteArray> configs = retained(u"homeassistant/#"_s);
    // One remaining host with a button and a sensor makes two. Earlier tests used the same two
    // cards and so leave no further topics.
    QCOMPARE(configs.keys().size(), 2);
    QVERIFY(configs.contains(buttonConfigTopic(m_topics, kept)));
    QVERIFY(configs.contains(sensorConfigTopic(m_topics, kept)));
    QVERIFY(!retained(u"quorvel/central/#"_s).contains(hostStateTopic(m_topics, gone)));
}

// The program ended with a host in its list and starts again without it.
void TestHomeAssistant::staleConfigsOfAnEarlierRunAreCleared()
{
    ZUVO_REQUIRE_LAN();
    setHosts({lanRecord(u"pc1"_s, m_pc->address, m_pc->macAddress),
              lanRecord(u"nas"_s, u"192.0.2.12"_s, m_otherMac)});
    startProgram();
    // The client stops while the second host is still in the list, so its configs stay on the
    // broker for the next start to find.
    m_client->stop();
    // Another program's config under the same prefix stays untouched.
    QVERIFY(publishWithClient(u"homeassistant/button/other_1/config"_s,
                              R"({"availability_topic":"elsewhere"})", true));

    setHosts({lanRecord(u"pc1"_s, m_pc->address, m_pc->macAddress)});
    startProgram();
    const QString gone = discoveryMacKey(m_otherMac);
    // The new list lacks the removed card, so the new run can learn of it from the broker alone.
    // That takes a round trip which startProgram does not wait for, hence the repeated reading.
    QTRY_VERIFY_WITH_TIMEOUT(!retained(u"homeassistant/#"_s).contains(sensorConfigTopic(m_topics, gone)),
                             WaitMs);
    const QHash<QString, QByteArray> configs = retained(u"homeassistant/#"_s);
    QVERIFY(!configs.contains(buttonConfigTopic(m_topics, gone)));
    QVERIFY(configs.contains(u"homeassistant/button/other_1/config"_s));
    // Two configs of the remaining host and the one of the other program.
    QCOMPARE(configs.size(), 3);
}

ZUVO_LAN_TEST_MAIN(TestHomeAssistant)
#include "tst_homeassistant.moc"
