#include "homeassistant/discoveryconfig.h"
#include "lan/lantest.h"
#include "mqtt/mqttclient.h"
#include "mqtt/testbroker.h"
#include "shell/appcontext.h"
#include "shell/zuvohome.h"
#include "sites/relaysetup.h"
#include "sites/sitelink.h"
#include "sites/sitemessages.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>

#include <csignal>

// Two sites: LAN A (this test process, the central program) and LAN B (a relay and two hosts, one
// answering, one asleep), joined by a router namespace that forwards nothing, not even unicast, and
// runs the broker on both sides. So whatever crosses from A to B went through the broker.
//
//   LAN A 198.51.100.0/24        router "rt"                  LAN B 203.0.113.0/24 (bridge brb)
//   this process .2  ──────  .1 rta | mosquitto | brb .1  ──  relay .2, hb1 .11 (answers), hb2 .12 (asleep)
class TestRelayLan : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void relayWaitsForABrokerThatIsDownAtStart();
    void wakeFromCentralReachesLanB();
    void badCommandsAreDroppedAndLogged_data();
    void badCommandsAreDroppedAndLogged();
    void restartedBrokerGetsTheStatesAgain();
    void killedRelayShowsUnknown();
    void expiredCommandIsNotCarriedOut();
    void passwordNeverOnACommandLineOrInALog();
    void homeAssistantFollowsTheSetting();
    void waitTakesSiteHostsFromTheirRelay();
    void centralWithoutItsLinkNeitherWakesNorProbesSiteHosts();
    void centralCutAfterAWakeNeverWakesTwice();
    void wakeDuringARelayCutExpires();
    void removedHostLosesItsState();
    void sinceSurvivesARelayRestart();
    void closeRunEndsWhenTheBrokerIsDown();
    void relayCheckSaysWhatIsWrong_data();
    void relayCheckSaysWhatIsWrong();

private:
    bool sh(const QStringList& command);
    // Packets leaving namespace `netns` (empty: this one) that match `rule` (nft words ending in
    // drop or reject) go no further, until heal().
    bool cut(const QString& netns, const QString& rule);
    void heal(const QString& netns);
    QString macOf(const QString& netns, const QString& card = QStringLiteral("eth0"));
    void startRelay(const QString& hostsFile = {});
    void stopRelay(int signal);
    QString relayLog() const;
    // `zuvo --status` in LAN A, until the host's line shows the state (or the time is up).
    bool statusShows(const QString& host, const QString& state, QString* last = nullptr);
    bool packetFor(const QString& mac) const { return packetCount(mac) > 0; }
    qsizetype packetCount(const QString& mac) const;
    // What the broker refused: a program publishing outside its ACL is dropped by Mosquitto 2.
    QStringList deniedLines() const;
    MqttClient::Options centralOptions() const;
    // A wake command as the central program writes it, with a new id.
    static QByteArray wakeJson(const QString& mac, const QString& name, const QString& ip,
                               qint64 secondsLeft = 60);
    // mosquitto_sub or mosquitto_pub against the broker's LAN A side; the login comes from a config
    // file of the test's own, never from the command line.
    bool runMosquittoTool(const QString& tool, const QStringList& arguments, QByteArray* output = nullptr);
    // What a fresh subscriber gets retained under `filter`: topic to payload.
    QHash<QString, QByteArray> retained(const QString& filter);

    // The tests search command lines and logs for exactly these bytes, so the value must not be a
    // text that could turn up there for another reason.
    static inline const QByteArray Password = "Relay-Pa55-5c7f";
    // The kernel gives the virtual cards their addresses when they are created, so these are read
    // in initTestCase and cannot be constants.
    QString m_macB1;
    QString m_macB2;
    std::unique_ptr<TestBroker> m_broker;
    std::unique_ptr<ZuvoHome> m_central;
    std::unique_ptr<ZuvoHome> m_relayHome;
    QString m_centralHosts;
    QString m_relayHosts;
    QString m_passwordFile;
    QProcess m_relay;
    QProcess m_listener; // socat in hb2: every datagram to UDP port 9 on LAN B
    // Grows with every datagram and is not emptied by packetFor(). A test that waits for a new
    // packet to a host has to clear it first, or an older packet satisfies the wait at once.
    QByteArray m_received;
    // Set as the last step of initTestCase, so it stays false when the setup stopped halfway. Each
    // test checks it before touching the processes or the homes.
    bool m_ready = false;
};

bool TestRelayLan::sh(const QStringList& command)
{
    QString error;
    if (!VirtualLan::run(command, nullptr, &error)) {
        qWarning("%s", qPrintable(error));
        return false;
    }
    return true;
}

static QStringList inNamespace(const QString& netns, const QStringList& command)
{
    return netns.isEmpty()
               ? command
               : QStringList{QStringLiteral("ip"), QStringLiteral("netns"), QStringLiteral("exec"), netns} +
                     command;
}

bool TestRelayLan::cut(const QString& netns, const QString& rule)
{
    const QString nft = QStringLiteral("nft");
    return sh(inNamespace(netns, {nft, QStringLiteral("add"), QStringLiteral("table"), QStringLiteral("inet"),
                                  QStringLiteral("cut")})) &&
           sh(inNamespace(netns, {nft, QStringLiteral("add"), QStringLiteral("chain"), QStringLiteral("inet"),
                                  QStringLiteral("cut"), QStringLiteral("out"),
                                  QStringLiteral("{ type filter hook output priority 0 ; }")})) &&
           sh(inNamespace(netns,
                          QStringList{nft, QStringLiteral("add"), QStringLiteral("rule"),
                                      QStringLiteral("inet"), QStringLiteral("cut"), QStringLiteral("out")} +
                              rule.split(QLatin1Char(' '))));
}

void TestRelayLan::heal(const QString& netns)
{
    VirtualLan::run(
        inNamespace(netns, {QStringLiteral("nft"), QStringLiteral("delete"), QStringLiteral("table"),
                            QStringLiteral("inet"), QStringLiteral("cut")}));
}

// Takes the address from the text of `ip link show`: six pairs of hex digits and five colons make
// the 17 characters of the pattern. If the command fails or nothing matches, the capture is empty
// and so is the result, which callers have to check.
QString TestRelayLan::macOf(const QString& netns, const QString& card)
{
    QString output;
    VirtualLan::run({QStringLiteral("ip"), QStringLiteral("-n"), netns, QStringLiteral("link"),
                     QStringLiteral("show"), card},
                    &output);
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("link/ether ([0-9a-f:]{17})")).match(output);
    return match.captured(1);
}

void TestRelayLan::initTestCase()
{
    ZUVO_REQUIRE_LAN();
    const auto ip = [this](const QString& line) {
        return sh(QStringList{QStringLiteral("ip")} + line.split(QLatin1Char(' ')));
    };
    for (const char* ns : {"rt", "relay", "hb1", "hb2"})
        QVERIFY(ip(QStringLiteral("netns add ") + QLatin1String(ns)));
    QVERIFY(ip(QStringLiteral("link add lana type veth peer name rta")));
    QVERIFY(ip(QStringLiteral("link set rta netns rt")));
    QVERIFY(ip(QStringLiteral("addr add 198.51.100.2/24 dev lana")));
    QVERIFY(ip(QStringLiteral("link set lana up")));
    QVERIFY(ip(QStringLiteral("-n rt link set lo up")));
    QVERIFY(ip(QStringLiteral("-n rt addr add 198.51.100.1/24 dev rta")));
    QVERIFY(ip(QStringLiteral("-n rt link set rta up")));
    QVERIFY(ip(QStringLiteral("-n rt link add brb type bridge")));
    QVERIFY(ip(QStringLiteral("-n rt addr add 203.0.113.1/24 dev brb")));
    QVERIFY(ip(QStringLiteral("-n rt link set brb up")));
    // A new namespace forwards nothing; said here so that the test does not depend on it.
    QVERIFY(sh({QStringLiteral("ip"), QStringLiteral("netns"), QStringLiteral("exec"), QStringLiteral("rt"),
                QStringLiteral("sysctl"), QStringLiteral("-qw"), QStringLiteral("net.ipv4.ip_forward=0")}));
    const QList<std::pair<QString, QString>> members{{QStringLiteral("relay"), QStringLiteral("203.0.113.2")},
                                                     {QStringLiteral("hb1"), QStringLiteral("203.0.113.11")},
                                                     {QStringLiteral("hb2"), QStringLiteral("203.0.113.12")}};
    for (const auto& [ns, address] : members) {
        QVERIFY(ip(QStringLiteral("link add t%1 type veth peer name v%1").arg(ns)));
        QVERIFY(ip(QStringLiteral("link set t%1 netns %1").arg(ns)));
        QVERIFY(ip(QStringLiteral("-n %1 link set t%1 name eth0").arg(ns)));
        QVERIFY(ip(QStringLiteral("link set v%1 netns rt").arg(ns)));
        QVERIFY(ip(QStringLiteral("-n rt link set v%1 master brb").arg(ns)));
        QVERIFY(ip(QStringLiteral("-n rt link set v%1 up").arg(ns)));
        QVERIFY(ip(QStringLiteral("-n %1 addr add %2/24 dev eth0").arg(ns, address)));
        QVERIFY(ip(QStringLiteral("-n %1 link set eth0 up").arg(ns)));
        QVERIFY(ip(QStringLiteral("-n %1 link set lo up").arg(ns)));
    }
    // hb2 sleeps: no echo answers, but its card takes magic packets (socat stands in for it).
    QVERIFY(sh({QStringLiteral("ip"), QStringLiteral("netns"), QStringLiteral("exec"), QStringLiteral("hb2"),
                QStringLiteral("sysctl"), QStringLiteral("-qw"),
                QStringLiteral("net.ipv4.icmp_echo_ignore_all=1")}));
    m_macB1 = macOf(QStringLiteral("hb1"));
    m_macB2 = macOf(QStringLiteral("hb2"));
    QVERIFY(!m_macB1.isEmpty() && !m_macB2.isEmpty());

    m_listener.start(QStringLiteral("ip"),
                     {QStringLiteral("netns"), QStringLiteral("exec"), QStringLiteral("hb2"),
                      QStringLiteral("socat"), QStringLiteral("-u"), QStringLiteral("UDP4-RECV:9,reuseaddr"),
                      QStringLiteral("STDOUT")});
    QVERIFY(m_listener.waitForStarted());
    connect(&m_listener, &QProcess::readyReadStandardOutput, this,
            [this] { m_received += m_listener.readAllStandardOutput(); });

    m_broker = std::make_unique<TestBroker>();
    m_broker->setWrapper(
        {QStringLiteral("ip"), QStringLiteral("netns"), QStringLiteral("exec"), QStringLiteral("rt")});
    m_broker->setListeners({QStringLiteral("198.51.100.1"), QStringLiteral("203.0.113.1")}, 1883);
    // The users and the ACL the README sets up, the ACL read from the README itself.
    // relay-lab has a password but no lines in the ACL.
    for (const char* user : {"central", "relay-branch", "homeassistant", "relay-lab"})
        m_broker->addUser(QLatin1String(user), Password);
    const QByteArray acl = TestBroker::readmeAcl();
    QVERIFY2(acl.contains("user relay-branch"), acl.constData());
    m_broker->setAcl(acl);

    const auto subnetOf = [](QString file) {
        QFile hosts(file);
        QVERIFY(hosts.open(QIODevice::ReadOnly));
        QByteArray xml = hosts.readAll();
        hosts.close();
        // The hosts of LAN B are woken by the broadcast of their subnet.
        xml.replace("<SubnetAddress>203.0.113.11</SubnetAddress><SubnetMask>255.255.255.255",
                    "<SubnetAddress>203.0.113.255</SubnetAddress><SubnetMask>255.255.255.0");
        xml.replace("<SubnetAddress>203.0.113.12</SubnetAddress><SubnetMask>255.255.255.255",
                    "<SubnetAddress>203.0.113.255</SubnetAddress><SubnetMask>255.255.255.0");
        QVERIFY(hosts.open(QIODevice::WriteOnly | QIODevice::Truncate));
        hosts.write(xml);
    };
    const QList<ZuvoHome::Host> lanB{{QStringLiteral("HOSTB1"), m_macB1, {}, QStringLiteral("203.0.113.11")},
                                     {QStringLiteral("HOSTB2"), m_macB2, {}, QStringLiteral("203.0.113.12")}};
    m_central = std::make_unique<ZuvoHome>();
    // The router's side in LAN A belongs to no site: probed here, as always.
    m_centralHosts = m_central->writeHostsFile(
        QStringLiteral("central.xml"),
        lanB + QList<ZuvoHome::Host>{{QStringLiteral("ROUTERA"),
                                      macOf(QStringLiteral("rt"), QStringLiteral("rta")),
                                      {},
                                      QStringLiteral("198.51.100.1")}});
    subnetOf(m_centralHosts);
    m_passwordFile = m_central->path(QStringLiteral("broker-password"));
    QFile password(m_passwordFile);
    QVERIFY(password.open(QIODevice::WriteOnly));
    password.write(Password + '\n');
    password.close();
    QVERIFY(password.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
    m_central->setSettings(
        {{QStringLiteral("Sites"), QStringLiteral("203.0.113.0/24=branch")},
         {QStringLiteral("SitesBroker"), QStringLiteral("mqtt://central@198.51.100.1:1883")},
         {QStringLiteral("SitesPasswordFile"), m_passwordFile},
         {QStringLiteral("DisableInstanceCheck"), QStringLiteral("1")}});

    m_relayHome = std::make_unique<ZuvoHome>();
    m_relayHosts = m_relayHome->writeHostsFile(QStringLiteral("relay.xml"), lanB);
    subnetOf(m_relayHosts);
    m_relayHome->setSettings({{QStringLiteral("RefreshTime"), QStringLiteral("1000")}});
    m_ready = true;
}

// Qt Test calls this even when initTestCase failed or skipped, so each step copes with a
// half-built network: stopRelay() returns if nothing runs, reset() accepts an empty pointer, and
// the results of the `ip` commands are ignored. Processes end before their namespaces are deleted,
// because a namespace lives on while a process is still inside it.
void TestRelayLan::cleanupTestCase()
{
    stopRelay(SIGKILL);
    if (m_listener.state() != QProcess::NotRunning) {
        m_listener.kill();
        m_listener.waitForFinished();
    }
    m_broker.reset();
    for (const char* ns : {"rt", "relay", "hb1", "hb2"})
        VirtualLan::run(
            {QStringLiteral("ip"), QStringLiteral("netns"), QStringLiteral("delete"), QLatin1String(ns)});
    // May already be gone, since deleting rt destroys rta and a veth end does not outlive its
    // peer. The call covers a setup that stopped before rta was moved.
    VirtualLan::run(
        {QStringLiteral("ip"), QStringLiteral("link"), QStringLiteral("delete"), QStringLiteral("lana")});
}

void TestRelayLan::startRelay(const QString& hostsFile)
{
    m_relayHome->prepare(m_relay);
    m_relay.setProgram(QStringLiteral("ip"));
    m_relay.setArguments({QStringLiteral("netns"), QStringLiteral("exec"), QStringLiteral("relay"),
                          QStringLiteral(ZUVO_BIN_DIR "/zuvod"), QStringLiteral("--relay"),
                          QStringLiteral("--broker"), QStringLiteral("mqtt://relay-branch@203.0.113.1"),
                          QStringLiteral("--site"), QStringLiteral("branch"), QStringLiteral("--subnet"),
                          QStringLiteral("203.0.113.0/24"), QStringLiteral("--wake-file"),
                          hostsFile.isEmpty() ? m_relayHosts : hostsFile,
                          QStringLiteral("--broker-password-file"), m_passwordFile,
                          QStringLiteral("--log-file"), m_relayHome->logFile()});
    m_relay.setProcessChannelMode(QProcess::MergedChannels);
    m_relay.setStandardOutputFile(m_relayHome->path(QStringLiteral("relay.out")), QIODevice::Append);
    m_relay.start();
    QVERIFY(m_relay.waitForStarted());
}

// `ip netns exec` replaces itself with the program it runs, so the process id is the relay's own
// and the signal reaches it directly. The early return matters: without a running process the id
// is 0, and kill() with 0 signals the whole process group, this test included. A relay that has
// not ended after 15 seconds is killed.
void TestRelayLan::stopRelay(int signal)
{
    if (m_relay.state() == QProcess::NotRunning)
        return;
    ::kill(pid_t(m_relay.processId()), signal);
    if (!m_relay.waitForFinished(15000)) {
        m_relay.kill();
        m_relay.waitForFinished();
    }
}

// Reads the collected standard output and error, not the file given with --log-file. Before the
// first start there is no such file and the result is empty.
QString TestRelayLan::relayLog() const
{
    QFile out(m_relayHome->path(QStringLiteral("relay.out")));
    return out.open(QIODevice::ReadOnly) ? QString::fromUtf8(out.readAll()) : QString();
}

bool TestRelayLan::statusShows(const QString& host, const QString& state, QString* last)
{
    const QDeadlineTimer deadline(30000);
    QString output;
    do {
        m_central->run({QStringLiteral("--status"), QStringLiteral("--wake-file"), m_centralHosts,
                        QStringLiteral("--log-file"), m_central->logFile()},
                       {}, &output);
        for (const QString& line : output.split(QLatin1Char('\n'))) {
            const QStringList fields = line.split(QLatin1Char('\t'));
            if (fields.size() == 4 && fields.at(0) == host && fields.at(2) == state) {
                if (last)
                    *last = output;
                return true;
            }
        }
        QTest::qWait(200);
    } while (!deadline.hasExpired());
    if (last)
        *last = output;
    return false;
}

qsizetype TestRelayLan::packetCount(const QString& mac) const
{
    QByteArray payload(6, char(0xFF));
    const QByteArray card = QByteArray::fromHex(SiteMessages::compactMac(mac).toLatin1());
    for (int i = 0; i < 16; ++i)
        payload += card;
    return m_received.count(payload);
}

QByteArray TestRelayLan::wakeJson(const QString& mac, const QString& name, const QString& ip,
                                  qint64 secondsLeft)
{
    return SiteMessages::wakeCommandJson(
        {SiteMessages::newWakeId(), QDateTime::currentDateTimeUtc().addSecs(secondsLeft),
         SiteMessages::compactMac(mac), name, ip, QStringLiteral("203.0.113.255"),
         QStringLiteral("255.255.255.0"), 9});
}

QStringList TestRelayLan::deniedLines() const
{
    QStringList denied;
    for (const QString& line : m_broker->log().split(QLatin1Char('\n'))) {
        if (line.contains(QStringLiteral("Denied")))
            denied.append(line);
    }
    return denied;
}

MqttClient::Options TestRelayLan::centralOptions() const
{
    MqttClient::Options options;
    options.url = QStringLiteral("mqtt://central@198.51.100.1:1883");
    options.password = Password;
    options.maxRetryDelayMs = 200;
    return options;
}

void TestRelayLan::relayWaitsForABrokerThatIsDownAtStart()
{
    QVERIFY(m_ready);
    startRelay();
    QTRY_VERIFY_WITH_TIMEOUT(relayLog().contains(QStringLiteral("cannot be reached")), 15000);
    QVERIFY2(m_broker->start(), qPrintable(m_broker->error()));
    QTRY_VERIFY_WITH_TIMEOUT(relayLog().contains(QStringLiteral("connected to the broker")), 30000);
    // Said once, not on every try.
    QCOMPARE(relayLog().count(QStringLiteral("cannot be reached")), 1);
    // New to the broker (no session kept for it): what the broker needs, in the README's words.
    QVERIFY2(
        relayLog().contains(QStringLiteral("mosquitto_passwd /etc/mosquitto/quorvel.passwd relay-branch")),
        qPrintable(relayLog()));
    QVERIFY(relayLog().contains(RelaySetup::aclLines(QStringLiteral("branch"), QStringLiteral("relay-branch"))
                                    .join(QStringLiteral("\n  "))));
    QVERIFY(TestBroker::readmeAcl().contains(
        RelaySetup::aclLines(QStringLiteral("branch"), QStringLiteral("relay-branch"))
            .join(QLatin1Char('\n'))
            .toUtf8()));
    QVERIFY(m_relay.state() == QProcess::Running);
}

void TestRelayLan::wakeFromCentralReachesLanB()
{
    QVERIFY(m_ready);
    QString output;
    // The answering host of LAN B, which LAN A cannot reach, shows Online; the local host too.
    QVERIFY2(statusShows(QStringLiteral("HOSTB1"), QStringLiteral("Online"), &output), qPrintable(output));
    QVERIFY2(output.contains(QStringLiteral("HOSTB2\t203.0.113.12\tOffline")), qPrintable(output));
    QVERIFY2(output.contains(QRegularExpression(QStringLiteral("ROUTERA\t198.51.100.1\tOnline\t\\d+ ms"))),
             qPrintable(output));
    // No path from here to LAN B but the broker.
    QVERIFY(!VirtualLan::run({QStringLiteral("ping"), QStringLiteral("-c1"), QStringLiteral("-W1"),
                              QStringLiteral("203.0.113.11")}));

    QVERIFY2(!output.contains(QStringLiteral("did not answer")), qPrintable(output));

    QCOMPARE(packetFor(m_macB2), false);
    QCOMPARE(m_central->run({QStringLiteral("/Wake"), QStringLiteral("HOSTB2"), QStringLiteral("/WakeFile"),
                             m_centralHosts, QStringLiteral("/LogFile"), m_central->logFile(),
                             QStringLiteral("/Close")},
                            {}, &output),
             0);
    // One wake is one wake on the site: its two packets, once. A program that the broker drops for a
    // denied publish connects again and again, and each connection sends the command once more.
    QTRY_COMPARE_WITH_TIMEOUT(packetCount(m_macB2), 2, 15000);
    QTest::qWait(3000);
    QCOMPARE(packetCount(m_macB2), 2);
    QCOMPARE(relayLog().count(QStringLiteral("woke HOSTB2")), 1);
    QVERIFY2(deniedLines().isEmpty(), qPrintable(deniedLines().join(QLatin1Char('\n'))));
}

void TestRelayLan::badCommandsAreDroppedAndLogged_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QString>("logged");
    const QString mac = m_macB1.isEmpty() ? QStringLiteral("02:00:00:00:00:09") : m_macB1;
    const QByteArray good = wakeJson(mac, QStringLiteral("HOSTB1"), QStringLiteral("203.0.113.11"));
    QTest::newRow("bad JSON") << QByteArray("{\"mac\":") << "not JSON";
    QTest::newRow("wrong type") << QByteArray(good).replace("\"port\":9", "\"port\":\"9\"") << "\"port\"";
    QTest::newRow("oversized") << QByteArray(good).replace(
                                      "\"name\":\"HOSTB1\"",
                                      QByteArray("\"name\":\"" + QByteArray(70000, 'x') + '"'))
                               << "larger than 65536 bytes";
    QTest::newRow("outside the relay's subnets")
        << QByteArray(good).replace("203.0.113.255", "198.51.100.255").replace("203.0.113.11", "198.51.100.7")
        << "refused the wake";
}

void TestRelayLan::badCommandsAreDroppedAndLogged()
{
    QVERIFY(m_ready);
    QFETCH(QByteArray, payload);
    QFETCH(QString, logged);
    m_received.clear();
    const qsizetype logBefore = relayLog().size();
    MqttClient central;
    QVERIFY(central.start(centralOptions()));
    QTRY_VERIFY_WITH_TIMEOUT(central.isConnected(), 10000);
    const QString topic = SiteMessages::commandTopic(QStringLiteral("branch"));
    QVERIFY(central.publish(topic, payload, 1, false, 60));
    // A good command after it: once its packet is there, the bad one has been handled.
    const QByteArray marker = wakeJson(m_macB2, QStringLiteral("HOSTB2"), QStringLiteral("203.0.113.12"));
    QVERIFY(central.publish(topic, marker, 1, false, 60));
    QTRY_VERIFY_WITH_TIMEOUT(packetFor(m_macB2), 15000);
    QTRY_VERIFY_WITH_TIMEOUT(relayLog().mid(logBefore).contains(logged), 5000);
    QVERIFY(!packetFor(m_macB1));
    QCOMPARE(relayLog().mid(logBefore).count(QStringLiteral("Relay: woke")), 1);
    QVERIFY(m_relay.state() == QProcess::Running);
}

void TestRelayLan::restartedBrokerGetsTheStatesAgain()
{
    QVERIFY(m_ready);
    QString output;
    QVERIFY2(statusShows(QStringLiteral("HOSTB1"), QStringLiteral("Online"), &output), qPrintable(output));
    // This broker keeps nothing: the retained states are gone with it, so only a relay that
    // reconnects and publishes them again brings them back.
    m_broker->stop();
    QVERIFY2(m_broker->start(), qPrintable(m_broker->error()));
    // The output still holds the message from the first connection, so the second one stands for
    // the reconnect.
    QTRY_VERIFY_WITH_TIMEOUT(relayLog().count(QStringLiteral("connected to the broker")) >= 2, 30000);
    QVERIFY2(statusShows(QStringLiteral("HOSTB1"), QStringLiteral("Online"), &output), qPrintable(output));
    QVERIFY2(output.contains(QStringLiteral("HOSTB2\t203.0.113.12\tOffline")), qPrintable(output));
}

void TestRelayLan::killedRelayShowsUnknown()
{
    QVERIFY(m_ready);
    QString output;
    QVERIFY2(statusShows(QStringLiteral("HOSTB1"), QStringLiteral("Online"), &output), qPrintable(output));
    // SIGKILL leaves the relay no chance to say goodbye, so the broker has to publish its will.
    // The relay stays down after this test, as the next one requires.
    stopRelay(SIGKILL);
    // Its will says offline; the last states it left at the broker no longer count.
    QVERIFY2(statusShows(QStringLiteral("HOSTB1"), QStringLiteral("unknown"), &output), qPrintable(output));
    QVERIFY2(output.contains(QStringLiteral("HOSTB2\t203.0.113.12\tunknown")), qPrintable(output));
    QVERIFY2(output.contains(QRegularExpression(QStringLiteral("ROUTERA\t198.51.100.1\tOnline"))),
             qPrintable(output));
}

void TestRelayLan::expiredCommandIsNotCarriedOut()
{
    QVERIFY(m_ready);
    // The relay is away (killed above); its session at the broker keeps the commands for it.
    QCOMPARE(m_relay.state(), QProcess::NotRunning);
    m_received.clear();
    MqttClient central;
    QVERIFY(central.start(centralOptions()));
    QTRY_VERIFY_WITH_TIMEOUT(central.isConnected(), 10000);
    const QString topic = SiteMessages::commandTopic(QStringLiteral("branch"));
    const auto command = [](const QString& mac) {
        return wakeJson(mac, QStringLiteral("x"), {});
    };
    QSignalSpy acknowledged(&central, &MqttClient::allPublished);
    QVERIFY(central.publish(topic, command(m_macB1), 1, false, 1));
    QVERIFY(acknowledged.wait(10000));
    QTest::qWait(2100); // its life ends while the relay is away
    QVERIFY(central.publish(topic, command(m_macB2), 1, false, 60));
    QVERIFY(acknowledged.wait(10000));

    startRelay();
    if (!QTest::qWaitFor([this] { return packetFor(m_macB2); }, 30000)) {
        qWarning().noquote() << relayLog() << m_broker->log();
        QFAIL("the command published before the relay came back did not arrive");
    }
    QVERIFY(!packetFor(m_macB1));
}

void TestRelayLan::passwordNeverOnACommandLineOrInALog()
{
    QVERIFY(m_ready);
    QCOMPARE(m_relay.state(), QProcess::Running);
    QFile commandLine(QStringLiteral("/proc/%1/cmdline").arg(m_relay.processId()));
    QVERIFY(commandLine.open(QIODevice::ReadOnly));
    const QByteArray arguments = commandLine.readAll();
    QVERIFY(arguments.contains("--relay"));
    QVERIFY(!arguments.contains(Password));
    QVERIFY(!relayLog().toUtf8().contains(Password));
    QFile relayLogFile(m_relayHome->logFile());
    QVERIFY(relayLogFile.open(QIODevice::ReadOnly));
    QVERIFY(!relayLogFile.readAll().contains(Password));
    QVERIFY(!m_central->logLines().isEmpty());
    QVERIFY(!m_central->logLines().join(QLatin1Char('\n')).toUtf8().contains(Password));
    // A password file that others may read is refused, so the password is never taken from one.
    QVERIFY(QFile::setPermissions(m_passwordFile, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
    QString output;
    QCOMPARE(
        m_relayHome->run({QStringLiteral("--relay"), QStringLiteral("--broker"),
                          QStringLiteral("mqtt://relay-branch@203.0.113.1"), QStringLiteral("--site"),
                          QStringLiteral("branch"), QStringLiteral("--broker-password-file"), m_passwordFile},
                         {}, &output),
        2);
    QVERIFY2(output.contains(QStringLiteral("chmod 600")), qPrintable(output));
    QVERIFY(QFile::setPermissions(m_passwordFile, QFile::ReadOwner | QFile::WriteOwner));
}

bool TestRelayLan::runMosquittoTool(const QString& tool, const QStringList& arguments, QByteArray* output)
{
    const QString configHome = m_central->path(QStringLiteral("mosquitto-tools"));
    for (const QString& name : {QStringLiteral("mosquitto_sub"), QStringLiteral("mosquitto_pub")}) {
        QFile config(configHome + QLatin1Char('/') + name);
        if (config.exists())
            continue;
        QDir().mkpath(configHome);
        if (!config.open(QIODevice::WriteOnly) ||
            !config.setPermissions(QFile::ReadOwner | QFile::WriteOwner))
            return false;
        config.write("-h 198.51.100.1\n-p 1883\n-u central\n-P " + Password + '\n');
    }
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
    process.setProcessEnvironment(environment);
    process.start(tool, arguments);
    const bool finished = process.waitForFinished(30000);
    if (output)
        *output = process.readAllStandardOutput();
    if (!finished || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        qWarning().noquote() << tool << arguments << process.readAllStandardError();
        return false;
    }
    return true;
}

QHash<QString, QByteArray> TestRelayLan::retained(const QString& filter)
{
    // A retained marker published last and asked for last: once it is read, the rest is too.
    const QByteArray marker = "quorvel/central/test-marker";
    QHash<QString, QByteArray> messages;
    if (!runMosquittoTool(QStringLiteral("mosquitto_pub"),
                          {QStringLiteral("-q"), QStringLiteral("1"), QStringLiteral("-r"),
                           QStringLiteral("-t"), QString::fromUtf8(marker), QStringLiteral("-m"),
                           QStringLiteral("end")}))
        return messages;
    QProcess sub;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_central->path(QStringLiteral("mosquitto-tools")));
    sub.setProcessEnvironment(environment);
    sub.start(QStringLiteral("mosquitto_sub"), {QStringLiteral("-v"), QStringLiteral("-t"), filter,
                                                QStringLiteral("-t"), QString::fromUtf8(marker)});
    QByteArray output;
    const QDeadlineTimer deadline(15000);
    while (!output.contains(QByteArray(marker + " end\n")) && !deadline.hasExpired() &&
           sub.state() != QProcess::NotRunning) {
        sub.waitForReadyRead(100);
        output += sub.readAllStandardOutput();
    }
    sub.terminate();
    sub.waitForFinished();
    for (const QByteArray& line : output.split('\n')) {
        const qsizetype blank = line.indexOf(' ');
        if (blank > 0 && !line.startsWith(marker))
            messages.insert(QString::fromUtf8(line.left(blank)), line.mid(blank + 1));
    }
    return messages;
}

// The running program (its AppContext here, in LAN A) shows the hosts in Home Assistant while the
// setting is on: a press of a site host's button wakes it through the relay, switching the setting
// off clears the configs, and without any site the program still connects for Home Assistant.
void TestRelayLan::homeAssistantFollowsTheSetting()
{
    QVERIFY(m_ready);
    QCOMPARE(m_relay.state(), QProcess::Running);
    const DiscoveryTopics topics;
    const QString keyB1 = discoveryMacKey(m_macB1);
    const QString keyB2 = discoveryMacKey(m_macB2);
    const QString keyRouter = discoveryMacKey(macOf(QStringLiteral("rt"), QStringLiteral("rta")));

    AppContext app;
    app.settings = AppSettings::defaults();
    app.settings.sites = QStringLiteral("203.0.113.0/24=branch");
    app.settings.sitesBroker = QStringLiteral("mqtt://central@198.51.100.1:1883");
    app.settings.sitesPasswordFile = m_passwordFile;
    app.settings.homeAssistantDiscovery = true;
    app.settingsNotifier.announceChanges();
    QVERIFY(app.hostsFile().loadFile(m_centralHosts, false));
    app.flags.startupComplete = true;
    QVERIFY(app.startSites(AppContext::SitesRole::Resident));
    QTRY_VERIFY_WITH_TIMEOUT(app.sites().client().isConnected(), 15000);

    // Every host with a card: a button and a sensor, available by the program's own status topic.
    QHash<QString, QByteArray> configs;
    QTRY_COMPARE_WITH_TIMEOUT((configs = retained(QStringLiteral("homeassistant/#"))).size(), 6, 15000);
    for (const QString& key : {keyB1, keyB2, keyRouter}) {
        const QJsonObject button =
            QJsonDocument::fromJson(configs.value(buttonConfigTopic(topics, key))).object();
        QCOMPARE(button.value(QStringLiteral("command_topic")).toString(), wakeCommandTopic(topics, key));
        // Available while the program is there, and for a host of the site while its relay is too.
        QStringList availability;
        for (const QJsonValue& entry : button.value(QStringLiteral("availability")).toArray())
            availability.append(entry.toObject().value(QStringLiteral("topic")).toString());
        QStringList expected{QStringLiteral("quorvel/central/status")};
        if (key != keyRouter)
            expected.append(QStringLiteral("quorvel/branch/relay"));
        QCOMPARE(availability, expected);
        const QJsonObject sensor =
            QJsonDocument::fromJson(configs.value(sensorConfigTopic(topics, key))).object();
        QCOMPARE(sensor.value(QStringLiteral("state_topic")).toString(), hostStateTopic(topics, key));
    }
    QCOMPARE(QJsonDocument::fromJson(configs.value(buttonConfigTopic(topics, keyB2)))
                 .object()
                 .value(QStringLiteral("device"))
                 .toObject()
                 .value(QStringLiteral("name"))
                 .toString(),
             QStringLiteral("HOSTB2"));
    // The relay's state of the answering host reaches its state topic with the display pass it causes.
    QTRY_COMPARE_WITH_TIMEOUT(
        retained(QStringLiteral("quorvel/central/#")).value(hostStateTopic(topics, keyB1)),
        QByteArray(R"({"state":"online"})"), 30000);
    QCOMPARE(
        retained(QStringLiteral("quorvel/central/status")).value(QStringLiteral("quorvel/central/status")),
        QByteArray("online"));

    // A press wakes the host of LAN B the way the list's wake command does: through its relay.
    m_received.clear();
    QVERIFY(
        runMosquittoTool(QStringLiteral("mosquitto_pub"),
                         {QStringLiteral("-q"), QStringLiteral("1"), QStringLiteral("-t"),
                          wakeCommandTopic(topics, keyB2), QStringLiteral("-m"), QStringLiteral("PRESS")}));
    QTRY_VERIFY_WITH_TIMEOUT(packetFor(m_macB2), 15000);

    // Switched off: the configs go; the sites stay connected.
    app.settings.homeAssistantDiscovery = false;
    QVERIFY(app.settingsNotifier.announceChanges().contains(QStringLiteral("HomeAssistantDiscovery")));
    QTRY_VERIFY_WITH_TIMEOUT(retained(QStringLiteral("homeassistant/#")).isEmpty(), 15000);
    QTRY_VERIFY_WITH_TIMEOUT(app.sites().client().isConnected(), 15000);

    // Without sites the program connects for Home Assistant alone, and says when it leaves.
    app.settings.sites.clear();
    app.settings.homeAssistantDiscovery = true;
    app.settingsNotifier.announceChanges();
    QTRY_COMPARE_WITH_TIMEOUT(retained(QStringLiteral("homeassistant/#")).size(), 6, 15000);
    QVERIFY(app.sites().isActive());
    QVERIFY(!app.sites().isSiteHost(app.inventory.hostTable.at(0)));
    app.sites().stop();
    QTRY_COMPARE_WITH_TIMEOUT(
        retained(QStringLiteral("quorvel/central/status")).value(QStringLiteral("quorvel/central/status")),
        QByteArray("offline"), 15000);
    // The configs stay for the next start; Home Assistant shows them unavailable meanwhile.
    QCOMPARE(retained(QStringLiteral("homeassistant/#")).size(), 6);
}

// /Wait after a wake: a host of a site counts as up once its relay says so; LAN A cannot probe it.
void TestRelayLan::waitTakesSiteHostsFromTheirRelay()
{
    QVERIFY(m_ready);
    QCOMPARE(m_relay.state(), QProcess::Running);
    QString output;
    // HOSTB2 has to be down at the start, or the wait would have nothing to wait for.
    QVERIFY2(statusShows(QStringLiteral("HOSTB2"), QStringLiteral("Offline"), &output), qPrintable(output));
    const auto echo = [this](bool answers) {
        return sh({QStringLiteral("ip"), QStringLiteral("netns"), QStringLiteral("exec"),
                   QStringLiteral("hb2"), QStringLiteral("sysctl"), QStringLiteral("-qw"),
                   QStringLiteral("net.ipv4.icmp_echo_ignore_all=%1").arg(answers ? 0 : 1)});
    };
    m_received.clear();
    const qsizetype logBefore = m_central->logLines().size();
    bool awake = false;
    // HOSTB2 comes up once its packet has arrived and the wait has begun; its relay's next pass reports
    // it. Up before the wait began, it would need no wait at all (a busy machine can be that slow).
    const int code = m_central->run(
        {QStringLiteral("/Wake"), QStringLiteral("HOSTB2"), QStringLiteral("/Wait"), QStringLiteral("15"),
         QStringLiteral("/WakeFile"), m_centralHosts, QStringLiteral("/LogFile"), m_central->logFile(),
         QStringLiteral("/Close")},
        [&] {
            // Lets socat's output reach m_received while the program runs; packetFor() sees only
            // what the event loop has delivered.
            QCoreApplication::processEvents();
            // `awake` keeps the switch from being repeated on later calls, and stays false if
            // sysctl fails, so the next call tries again.
            if (!awake && packetFor(m_macB2) && m_central->logHas(QStringLiteral("Waiting up to 15 s")))
                awake = echo(true);
        },
        &output);
    // Puts hb2 back to sleep before the checks that can end the test early, so it does not stay
    // awake after a failure.
    QVERIFY(echo(false));
    QVERIFY(awake);
    const QString log = m_central->logLines().mid(logBefore).join(QLatin1Char('\n'));
    // The exit code alone does not show which host ended the wait, so the log lines added since
    // `logBefore` are checked for HOSTB2 as well.
    QVERIFY2(code == 0, qPrintable(output + log));
    QVERIFY2(log.contains(QStringLiteral("HOSTB2 came up")), qPrintable(log));
}

// The central program's password file is refused (others may read it), so its link to the sites
// cannot start: a site host is neither woken by a local packet that never reaches its site nor
// probed from here, and the run says why and fails.
void TestRelayLan::centralWithoutItsLinkNeitherWakesNorProbesSiteHosts()
{
    QVERIFY(m_ready);
    QVERIFY(QFile::setPermissions(m_passwordFile, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
    const auto restore =
        qScopeGuard([this] { QFile::setPermissions(m_passwordFile, QFile::ReadOwner | QFile::WriteOwner); });
    const QString log = m_central->path(QStringLiteral("unlinked.log"));
    QString output;
    QCOMPARE(m_central->run({QStringLiteral("/Wake"), QStringLiteral("HOSTB2"), QStringLiteral("/WakeFile"),
                             m_centralHosts, QStringLiteral("/LogFile"), log, QStringLiteral("/Close")},
                            {}, &output),
             1);
    QFile written(log);
    QVERIFY(written.open(QIODevice::ReadOnly));
    const QString lines = QString::fromUtf8(written.readAll());
    QVERIFY2(!lines.contains(QStringLiteral("HOSTB2: ZUVO package send")), qPrintable(lines));
    QVERIFY2(lines.contains(QStringLiteral("the link to site branch is not running")), qPrintable(lines));
    QVERIFY2(lines.contains(QStringLiteral("chmod 600")), qPrintable(lines));

    QCOMPARE(m_central->run({QStringLiteral("--status"), QStringLiteral("--wake-file"), m_centralHosts}, {},
                            &output),
             1);
    QVERIFY2(output.contains(QStringLiteral("the sites cannot be reached")), qPrintable(output));
    QVERIFY2(output.contains(QStringLiteral("HOSTB1\t203.0.113.11\tunknown\t-")), qPrintable(output));
    QVERIFY2(output.contains(QStringLiteral("HOSTB2\t203.0.113.12\tunknown\t-")), qPrintable(output));
    // Hosts of no site are probed as always.
    QVERIFY2(output.contains(QRegularExpression(QStringLiteral("ROUTERA\t198.51.100.1\tOnline\t\\d+ ms"))),
             qPrintable(output));
}

// The central program loses its connection right after a wake: the broker took the command and
// passed it on, but its acknowledgement never came back. The program sends it again on its next
// connection; the relay knows the wake by its id and carries it out once.
void TestRelayLan::centralCutAfterAWakeNeverWakesTwice()
{
    QVERIFY(m_ready);
    QCOMPARE(m_relay.state(), QProcess::Running);
    AppContext app;
    app.settings = AppSettings::defaults();
    app.settings.sites = QStringLiteral("203.0.113.0/24=branch");
    app.settings.sitesBroker = QStringLiteral("mqtt://central@198.51.100.1:1883");
    app.settings.sitesPasswordFile = m_passwordFile;
    QVERIFY(app.hostsFile().loadFile(m_centralHosts, false));
    QVERIFY(app.startSites(AppContext::SitesRole::Brief));
    MqttClient& client = app.sites().client();
    QTRY_VERIFY_WITH_TIMEOUT(client.isConnected(), 15000);
    const qsizetype relayBefore = relayLog().size();
    m_received.clear();

    // Nothing from the broker reaches LAN A any more.
    const auto healAll = qScopeGuard([this] {
        heal(QStringLiteral("rt"));
        heal({});
    });
    QVERIFY(cut(QStringLiteral("rt"), QStringLiteral("ip daddr 198.51.100.2 drop")));
    const qint32 hostB2 = 1;
    QCOMPARE(app.inventory.hostTable.at(hostB2).hostName, QStringLiteral("HOSTB2"));
    QString failure;
    QCOMPARE(app.sites().sendWake(app.inventory.hostTable.at(hostB2), 9, &failure),
             std::optional<bool>(true));
    QTRY_COMPARE_WITH_TIMEOUT(packetCount(m_macB2), 2, 15000);
    QCOMPARE(client.pendingPublishes(), 1);
    // The connection ends (a reset stands for the keep-alive running out, which takes 45 s); once the
    // cut is over, the program connects again and sends the command it has no acknowledgement for.
    QSignalSpy lost(&client, &MqttClient::connectionLost);
    QVERIFY(cut({}, QStringLiteral("ip daddr 198.51.100.1 tcp dport 1883 reject with tcp reset")));
    QVERIFY(lost.wait(15000));
    heal(QStringLiteral("rt"));
    heal({});
    QTRY_VERIFY_WITH_TIMEOUT(client.isConnected(), 15000);
    QTRY_COMPARE_WITH_TIMEOUT(client.pendingPublishes(), 0, 15000);
    QTRY_VERIFY_WITH_TIMEOUT(
        relayLog().mid(relayBefore).contains(QStringLiteral("ignored another copy of the wake of HOSTB2")),
        15000);
    QTest::qWait(2000);
    QCOMPARE(packetCount(m_macB2), 2);
    QCOMPARE(relayLog().mid(relayBefore).count(QStringLiteral("woke HOSTB2")), 1);
    QCOMPARE(relayLog().mid(relayBefore).count(QStringLiteral("another copy")), 1);
    app.sites().stop();
}

// The relay's link is down for longer than a wake's life while a wake is asked for. The wake must not
// happen once the link is back, and the central program says that it expired.
void TestRelayLan::wakeDuringARelayCutExpires()
{
    QVERIFY(m_ready);
    QCOMPARE(m_relay.state(), QProcess::Running);
    AppContext app;
    app.settings = AppSettings::defaults();
    QVERIFY(app.hostsFile().loadFile(m_centralHosts, false));
    QStringList logged;
    app.log.addSink([&logged](const QString& text, qint16) { logged.append(text); });
    SiteLink link(app.inventory, app.log);
    SiteLink::Config config;
    config.brokerUrl = QStringLiteral("mqtt://central@198.51.100.1:1883");
    config.password = Password;
    config.map = SiteMap::parse(QStringLiteral("203.0.113.0/24=branch"));
    config.wakeExpirySeconds = 2; // 60 s for the program; the same logic, shorter
    QVERIFY(link.start(config));
    QTRY_VERIFY_WITH_TIMEOUT(link.client().isConnected(), 15000);
    // The relay has said it is there, so the command goes to its connection rather than its queue.
    QTRY_COMPARE_WITH_TIMEOUT(link.reportedState(app.inventory.hostTable.at(0)),
                              std::optional<qint32>(StateOnline), 15000);
    const qsizetype relayBefore = relayLog().size();
    m_received.clear();

    const QStringList link0{QStringLiteral("ip"),   QStringLiteral("-n"),  QStringLiteral("relay"),
                            QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("eth0")};
    const auto linkUp = qScopeGuard([&] { sh(link0 + QStringList{QStringLiteral("up")}); });
    QVERIFY(sh(link0 + QStringList{QStringLiteral("down")}));
    QString failure;
    QCOMPARE(link.sendWake(app.inventory.hostTable.at(1), 9, &failure), std::optional<bool>(true));
    QTRY_COMPARE_WITH_TIMEOUT(link.client().pendingPublishes(), 0, 10000);
    QTest::qWait(4000); // twice the wake's life
    QVERIFY(sh(link0 + QStringList{QStringLiteral("up")}));

    const auto expired = [&logged] {
        return logged.filter(QStringLiteral("Sites: the wake of HOSTB2 expired")).size();
    };
    QTRY_COMPARE_WITH_TIMEOUT(expired(), 1, 30000);
    // Whatever reaches the relay now has passed its deadline.
    QTRY_VERIFY_WITH_TIMEOUT(relayLog().mid(relayBefore).contains(QStringLiteral("deadline passed")) ||
                                 !logged.filter(QStringLiteral("did not take it")).isEmpty(),
                             15000);
    QTest::qWait(1000);
    QCOMPARE(packetCount(m_macB2), 0);
    QVERIFY2(!relayLog().mid(relayBefore).contains(QStringLiteral("woke HOSTB2")),
             qPrintable(relayLog().mid(relayBefore)));
    QCOMPARE(expired(), 1);
    link.stop();
}

// A host taken out of the relay's hosts file: its retained state, left by the run before, must not
// keep it Online at the centre for ever.
void TestRelayLan::removedHostLosesItsState()
{
    QVERIFY(m_ready);
    const QString filter = QStringLiteral("quorvel/branch/state/#");
    const QString stateB1 = SiteMessages::stateTopic(QStringLiteral("branch"), m_macB1);
    const QString stateB2 = SiteMessages::stateTopic(QStringLiteral("branch"), m_macB2);
    QTRY_VERIFY_WITH_TIMEOUT(retained(filter).contains(stateB1), 15000);
    stopRelay(SIGTERM);
    const QString onlyB2 = m_relayHome->writeHostsFile(
        QStringLiteral("relay-b2.xml"),
        {{QStringLiteral("HOSTB2"), m_macB2, {}, QStringLiteral("203.0.113.12")}});
    startRelay(onlyB2);
    QTRY_VERIFY_WITH_TIMEOUT(relayLog().contains(QStringLiteral("cleared the state of HOSTB1")), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(!retained(filter).contains(stateB1), 15000);
    QVERIFY(retained(filter).contains(stateB2));
    QString output;
    QVERIFY2(statusShows(QStringLiteral("HOSTB1"), QStringLiteral("unknown"), &output), qPrintable(output));
    QVERIFY2(output.contains(QStringLiteral("HOSTB2\t203.0.113.12\tOffline")), qPrintable(output));
    stopRelay(SIGTERM);
    startRelay();
    QTRY_VERIFY_WITH_TIMEOUT(retained(filter).contains(stateB1), 30000);
}

// A relay that restarts finds its hosts as they were: their states began when they began, not when
// the relay came back.
void TestRelayLan::sinceSurvivesARelayRestart()
{
    QVERIFY(m_ready);
    const QString stateB1 = SiteMessages::stateTopic(QStringLiteral("branch"), m_macB1);
    const auto sinceOfB1 = [this, &stateB1] {
        QString why;
        const std::optional<SiteMessages::StateReport> report = SiteMessages::parseStateReport(
            retained(QStringLiteral("quorvel/branch/state/#")).value(stateB1), &why);
        return report && report->state == SiteMessages::ReportedState::Online ? report->since : QDateTime();
    };
    QDateTime before;
    QTRY_VERIFY_WITH_TIMEOUT((before = sinceOfB1()).isValid(), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(before.secsTo(QDateTime::currentDateTimeUtc()) >= 2, 10000);

    // What the relay publishes after its restart, as it goes out.
    MqttClient watcher;
    QStringList published;
    connect(&watcher, &MqttClient::messageReceived, &watcher,
            [&](const QString& topic, const QByteArray&, bool retainedCopy) {
                if (topic == stateB1 && !retainedCopy)
                    published.append(topic);
            });
    watcher.subscribe(QStringLiteral("quorvel/branch/state/+"), 0);
    QVERIFY(watcher.start(centralOptions()));
    QTRY_VERIFY_WITH_TIMEOUT(watcher.isConnected(), 10000);
    stopRelay(SIGTERM);
    startRelay();
    QTRY_VERIFY_WITH_TIMEOUT(!published.isEmpty(), 30000);
    QTRY_COMPARE_WITH_TIMEOUT(sinceOfB1(), before, 15000);
}

// `/Wake HOST /Close` with the broker down: the wake of a site host has failed once the broker has not
// taken it within the run's wait, and the run says so and ends with 1, with no second wait on its way
// out.
void TestRelayLan::closeRunEndsWhenTheBrokerIsDown()
{
    QVERIFY(m_ready);
    m_broker->stop();
    const qsizetype logBefore = m_central->logLines().size();
    QString output;
    QCOMPARE(m_central->run({QStringLiteral("/Wake"), QStringLiteral("HOSTB2"), QStringLiteral("/WakeFile"),
                             m_centralHosts, QStringLiteral("/LogFile"), m_central->logFile(),
                             QStringLiteral("/Close")},
                            {}, &output),
             1);
    const QStringList log = m_central->logLines().mid(logBefore);
    QCOMPARE(log.filter(QStringLiteral("did not reach the broker")).size(), 1);
    QVERIFY2(m_broker->start(), qPrintable(m_broker->error()));
}

void TestRelayLan::relayCheckSaysWhatIsWrong_data()
{
    QTest::addColumn<QString>("broker");
    QTest::addColumn<QString>("site");
    QTest::addColumn<bool>("rightPassword");
    QTest::addColumn<QStringList>("said");
    QTest::addColumn<int>("exitCode");
    const QString broker = QStringLiteral("mqtt://relay-branch@198.51.100.1");
    QTest::newRow("all set") << broker << QStringLiteral("branch") << true
                             << QStringList{QStringLiteral("ok    broker: mqtt://198.51.100.1:1883 answers"),
                                            QStringLiteral("ok    ACL: writes quorvel/branch/state/#"),
                                            QStringLiteral("ok    ACL: reads quorvel/branch/state/#"),
                                            QStringLiteral("ok    ACL: writes quorvel/branch/relay"),
                                            QStringLiteral("ok    ACL: writes quorvel/branch/result"),
                                            QStringLiteral("ok    LAN 198.51.100.0/24: a broadcast to "
                                                           "198.51.100.255 goes out")}
                             << 0;
    QTest::newRow("wrong password")
        << broker << QStringLiteral("branch") << false
        << QStringList{QStringLiteral("FAIL  login: not authorised"),
                       QStringLiteral("`mosquitto_passwd /etc/mosquitto/quorvel.passwd relay-branch`"),
                       QStringLiteral("ok    LAN 198.51.100.0/24")}
        << 1;
    QTest::newRow("user without ACL lines")
        << QStringLiteral("mqtt://relay-lab@198.51.100.1") << QStringLiteral("lab") << true
        << QStringList{QStringLiteral("ok    broker:"),
                       QStringLiteral("FAIL  ACL: writes quorvel/lab/state/# is refused"),
                       QStringLiteral("add `topic readwrite quorvel/lab/state/#` under `user relay-lab`"),
                       QStringLiteral("FAIL  ACL: writes quorvel/lab/relay is refused"),
                       QStringLiteral("FAIL  ACL: writes quorvel/lab/result is refused")}
        << 1;
    QTest::newRow("no broker there") << QStringLiteral("mqtt://relay-branch@198.51.100.1:1884")
                                     << QStringLiteral("branch") << true
                                     << QStringList{QStringLiteral(
                                            "FAIL  broker: mqtt://198.51.100.1:1884 cannot be "
                                            "reached")}
                                     << 1;
}

// `zuvo --relay --check` run here in LAN A, which reaches the broker too: a line for each check, and
// for each failed one what to do.
void TestRelayLan::relayCheckSaysWhatIsWrong()
{
    QVERIFY(m_ready);
    QFETCH(QString, broker);
    QFETCH(QString, site);
    QFETCH(bool, rightPassword);
    QString passwordFile = m_passwordFile;
    if (!rightPassword) {
        passwordFile = m_central->path(QStringLiteral("wrong-password"));
        QFile file(passwordFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not-the-password\n");
        QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
    }
    QString output;
    const int code = m_central->run({QStringLiteral("--relay"), QStringLiteral("--check"),
                                     QStringLiteral("--broker"), broker, QStringLiteral("--site"), site,
                                     QStringLiteral("--subnet"), QStringLiteral("198.51.100.0/24"),
                                     QStringLiteral("--broker-password-file"), passwordFile},
                                    {}, &output);
    QFETCH(QStringList, said);
    for (const QString& text : said)
        QVERIFY2(output.contains(text), qPrintable(text + QStringLiteral("\n---\n") + output));
    QFETCH(int, exitCode);
    QVERIFY2(code == exitCode, qPrintable(output));
    QVERIFY(!output.toUtf8().contains(Password));
}

ZUVO_LAN_TEST_MAIN(TestRelayLan)
#include "tst_relaylan.moc"
