#include "lan/lantest.h"
#include "status/echoprober.h"
#include "status/monitorfixture.h"
#include "support/testservices.h"

#include <QProcess>

#include <memory>

using namespace Qt::StringLiterals;

namespace {
constexpr qint32 TimeoutMs = 300;
constexpr quint16 SshPort = 22;

// Waits until something inside the host listens on the TCP port.
bool waitForListener(VirtualLan& lan, const LanHost& host, quint16 port)
{
    // 200 tries with pauses of 50 ms give the listener about ten seconds, plus the time the
    // commands take.
    for (int i = 0; i < 200; ++i) {
        QString listening;
        // -H leaves out the header line, so any output at all means that a socket is listening.
        if (lan.runInHost(host, {u"ss"_s, u"-Hltn"_s, u"sport = :%1"_s.arg(port)}, &listening) &&
            !listening.trimmed().isEmpty())
            return true;
        QTest::qWait(50);
    }
    return false;
}
} // namespace

// Hosts whose firewall drops echo requests, told apart by their TCP ports.
class TestPortCheck : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void portsDecideWhereTheEchoIsDropped_data();
    void portsDecideWhereTheEchoIsDropped();
    void cycleChecksTheHostsPorts_data();
    void cycleChecksTheHostsPorts();
    void behindARouterOnlyAcceptedCounts_data();
    void behindARouterOnlyAcceptedCounts();

private:
    // A router at 192.0.2.254 to 198.51.100.0/24, where no host is up: it refuses connections to
    // port 22 there itself (as a firewall or a NAT router does for a host that is off) and accepts
    // them at its own address 198.51.100.1.
    bool addRouter();

    std::unique_ptr<VirtualLan> m_lan;
    LanHost* m_listening = nullptr; // drops echo requests, accepts port 22
    LanHost* m_refusing = nullptr;  // drops echo requests, nothing on port 22
    LanHost* m_filtered = nullptr;  // drops echo requests and every TCP connection
    LanHost* m_answering = nullptr; // answers echo requests
    LanHost* m_router = nullptr;
};

void TestPortCheck::initTestCase()
{
    // Returning early leaves the host pointers null. The tests that use them must therefore call
    // ZUVO_REQUIRE_LAN() before they touch one.
    if (!LanSandbox::active())
        return;
    m_lan = std::make_unique<VirtualLan>();
    m_listening = m_lan->addHost(u"192.0.2.11"_s);
    m_refusing = m_lan->addHost(u"192.0.2.12"_s);
    m_filtered = m_lan->addHost(u"192.0.2.13"_s);
    m_answering = m_lan->addHost(u"192.0.2.14"_s);
    QVERIFY2(m_listening && m_refusing && m_filtered && m_answering, qPrintable(m_lan->error()));
    for (LanHost* host : {m_listening, m_refusing, m_filtered})
        QVERIFY2(m_lan->dropInHost(*host, u"icmp type echo-request"_s), qPrintable(m_lan->error()));
    // With TCP dropped too, a connection attempt gets neither an acceptance nor a reset, so
    // nothing shows that this host is there.
    QVERIFY2(m_lan->dropInHost(*m_filtered, u"meta l4proto tcp"_s), qPrintable(m_lan->error()));
    // fork keeps socat listening after a connection ends; without it the first probe would use up
    // the listener that later rows need.
    QVERIFY(
        m_lan->startInHost(*m_listening, u"socat"_s, {u"TCP-LISTEN:22,fork,reuseaddr"_s, u"SYSTEM:true"_s}));
    // The process may have started without having bound its port yet. Asking ss inside the host
    // avoids opening a connection just to find out.
    QVERIFY(waitForListener(*m_lan, *m_listening, SshPort));
}

void TestPortCheck::portsDecideWhereTheEchoIsDropped_data()
{
    QTest::addColumn<QList<quint16>>("ports");
    QTest::addColumn<bool>("listeningOnline");
    QTest::addColumn<bool>("refusingOnline");
    // 0 means that the row doesn't fix which port answered.
    QTest::addColumn<quint16>("answeredPort");
    QTest::newRow("echo alone") << QList<quint16>{} << false << false << quint16(0);
    // The refusing host counts as online too: a reset from a closed port proves its presence as
    // well as an accepted connection does.
    QTest::newRow("port 22") << QList<quint16>{SshPort} << true << true << SshPort;
    // The port that answers is found among others that do not.
    QTest::newRow("three ports") << QList<quint16>{3389, SshPort, 445} << true << true << quint16(0);
}

void TestPortCheck::portsDecideWhereTheEchoIsDropped()
{
    ZUVO_REQUIRE_LAN();
    QFETCH(QList<quint16>, ports);
    QFETCH(bool, listeningOnline);
    QFETCH(bool, refusingOnline);
    QFETCH(quint16, answeredPort);
    TestServices t;
    EchoProber prober(t.services);
    const QStringList addresses{m_listening->address, m_refusing->address, m_filtered->address,
                                m_answering->address, u"192.0.2.99"_s};
    // One port list for each address, in the same order as the addresses.
    const QList<PingResult> results =
        prober.probeAll(addresses, TimeoutMs, {ports, ports, ports, ports, ports});
    QCOMPARE(results.size(), addresses.size());
    QCOMPARE(results.at(0).answered(), listeningOnline);
    QCOMPARE(results.at(1).answered(), refusingOnline);
    QVERIFY(!results.at(2).answered()); // the connection attempt vanished like the echo request
    QVERIFY(results.at(3).answered());
    QCOMPARE(results.at(3).port, quint16(0)); // the echo answered
    QVERIFY(!results.at(4).answered());       // nobody there
    if (answeredPort != 0) {
        QCOMPARE(results.at(0).port, answeredPort);
        QCOMPARE(results.at(1).port, answeredPort);
    }
    // Ports 3389 and 445 are closed on this host but not dropped, so with three ports a refusal
    // may arrive before port 22 accepts. The test only requires one of the ports asked for.
    if (listeningOnline)
        QVERIFY(ports.contains(results.at(0).port));
}

void TestPortCheck::cycleChecksTheHostsPorts_data()
{
    QTest::addColumn<bool>("worker");
    QTest::newRow("on the worker thread") << true;
    QTest::newRow("on the calling thread") << false;
}

void TestPortCheck::cycleChecksTheHostsPorts()
{
    ZUVO_REQUIRE_LAN();
    QFETCH(bool, worker);
    MonitorFixture f;
    f.settings.useMultiThreading = worker;
    f.settings.pingTimeout = TimeoutMs;
    HostRecord checked = lanHost(u"checked"_s, m_listening->address, m_listening->macAddress);
    checked.checkPorts = {SshPort};
    // Same address as the first record but without ports to check, so any difference in the
    // outcome comes from the port list alone.
    HostRecord unchecked = lanHost(u"unchecked"_s, m_listening->address, u"00:00:5e:00:53:01"_s);
    HostRecord refused = lanHost(u"refused"_s, m_refusing->address, m_refusing->macAddress);
    refused.checkPorts = {SshPort};
    f.setHosts({checked, unchecked, refused});
    // Sets the host Online before the cycle, so the Offline expected below must come from the tick
    // itself.
    f.inventory.hostTable.store(1, [&] {
        HostRecord online = f.host(1);
        online.state = StateOnline; // a host that was up and no longer answers the echo
        return online;
    }());

    f.tick();
    QCOMPARE(f.host(0).state, qint32(StateOnline));
    QCOMPARE(f.host(1).state, qint32(StateOffline));
    QCOMPARE(f.host(2).state, qint32(StateOnline));

    // Probing a single host outside the cycle has to reach the same verdict from the same record.
    const StatusMonitor::HostProbe probe = f.monitor.probeHost(checked);
    QVERIFY(probe.online);
    QVERIFY(!f.monitor.probeHost(unchecked).online);
}

bool TestPortCheck::addRouter()
{
    if (m_router)
        return true;
    m_router = m_lan->addHost(u"192.0.2.254"_s);
    // Silent to echo requests, so that only its ports speak for its addresses.
    if (!m_router || !m_lan->dropInHost(*m_router, u"icmp type echo-request"_s))
        return false;
    const QList<QStringList> commands{
        {u"sysctl"_s, u"-qw"_s, u"net.ipv4.ip_forward=1"_s},
        {u"ip"_s, u"link"_s, u"add"_s, u"far0"_s, u"type"_s, u"veth"_s, u"peer"_s, u"name"_s, u"far1"_s},
        {u"ip"_s, u"addr"_s, u"add"_s, u"198.51.100.1/24"_s, u"dev"_s, u"far0"_s},
        {u"ip"_s, u"link"_s, u"set"_s, u"far0"_s, u"up"_s},
        {u"ip"_s, u"link"_s, u"set"_s, u"far1"_s, u"up"_s},
        {u"nft"_s,
         u"add table inet router; add chain inet router forward { type filter hook forward priority 0; }; "
         "add rule inet router forward ip daddr 198.51.100.0/24 tcp dport 22 reject with tcp reset"_s}};
    for (const QStringList& command : commands) {
        if (!m_lan->runInHost(*m_router, command))
            return false;
    }
    return VirtualLan::run(
               {u"ip"_s, u"route"_s, u"add"_s, u"198.51.100.0/24"_s, u"via"_s, m_router->address}) &&
           m_lan->startInHost(*m_router, u"socat"_s,
                              {u"TCP-LISTEN:22,bind=198.51.100.1,fork,reuseaddr"_s, u"SYSTEM:true"_s}) &&
           waitForListener(*m_lan, *m_router, SshPort);
}

void TestPortCheck::behindARouterOnlyAcceptedCounts_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("online");
    // A router's refusal said a host that is off was up: it showed Online, /Wait ended at once.
    QTest::newRow("off behind the router, refused by it") << u"198.51.100.20"_s << false;
    QTest::newRow("behind the router, accepted") << u"198.51.100.1"_s << true;
    QTest::newRow("on the link, refused by the host") << u"192.0.2.12"_s << true;
}

void TestPortCheck::behindARouterOnlyAcceptedCounts()
{
    ZUVO_REQUIRE_LAN();
    QVERIFY2(addRouter(), qPrintable(m_lan->error()));
    QFETCH(QString, address);
    QFETCH(bool, online);
    TestServices t;
    EchoProber prober(t.services);
    const QList<PingResult> results = prober.probeAll({address}, TimeoutMs, {{SshPort}});
    QCOMPARE(results.size(), 1);
    QCOMPARE(results.at(0).answered(), online);
}

ZUVO_LAN_TEST_MAIN(TestPortCheck)
#include "tst_portcheck.moc"
