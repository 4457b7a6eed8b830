#include "lan/framecapture.h"
#include "lan/lantest.h"
#include "ondemand/wakeondemand.h"
#include "wake/wakefixture.h"

#include <QElapsedTimer>
#include <QProcess>

#include <linux/if_ether.h>

using namespace Qt::StringLiterals;

namespace {
const QString Peer = QStringLiteral(ZUVO_ONDEMAND_PEER);
const QString RouterAddress = u"192.0.2.254"_s;
constexpr int BootMs = 1000;

int linesOf(QProcess* process, const QByteArray& word, QByteArray& seen)
{
    seen += process->readAllStandardOutput();
    return int(seen.split('\n').count(word));
}

int demandLines(const TestServices& t)
{
    QMutexLocker lock(&t.linesMutex);
    int count = 0;
    for (const QString& line : t.lines)
        count += line.contains(u": woken on demand, asked for by "_s);
    return count;
}
} // namespace

// Passive wake on demand on a LAN of namespaces: this process watches (br0, 192.0.2.1), a NAS sleeps
// (no ARP answers, nothing served until its magic packet), a client asks for it, a router at the
// gateway address re-ARPs on its own.
class TestWakeOnDemand : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void routerAloneWakesNothing();
    void clientReachesTheSleepingHostWokenOnce();
    void proxyLetsTheFirstConnectionThrough();

private:
    void startWatch(bool proxy);
    // This machine's ARP replies that claim the NAS's address, captured on the bridge.
    int answersForTheNas(FrameCapture& capture) const;

    std::unique_ptr<VirtualLan> m_lan;
    std::unique_ptr<WakeFixture> m_fixture;
    std::unique_ptr<WakeOnDemand> m_onDemand;
    LanHost* m_nas = nullptr;
    LanHost* m_client = nullptr;
    LanHost* m_router = nullptr;
    QProcess* m_sleeper = nullptr;
    QByteArray m_sleeperOutput;
};

void TestWakeOnDemand::init()
{
    if (!LanSandbox::active())
        return;
    m_lan = std::make_unique<VirtualLan>();
    QVERIFY2(m_lan->isReady(), qPrintable(m_lan->error()));
    m_nas = m_lan->addHost(u"192.0.2.11"_s);
    m_client = m_lan->addHost(u"192.0.2.20"_s);
    m_router = m_lan->addHost(RouterAddress);
    QVERIFY2(m_nas && m_client && m_router, qPrintable(m_lan->error()));
    // The watcher's gateway is the router: its requests never wake.
    QString error;
    QVERIFY2(VirtualLan::run({u"ip"_s, u"route"_s, u"replace"_s, u"default"_s, u"via"_s, RouterAddress},
                             nullptr, &error),
             qPrintable(error));

    m_sleeper = m_lan->startInHost(*m_nas, Peer, {u"sleep"_s, QString::number(BootMs)});
    QVERIFY(m_sleeper);
    m_sleeperOutput.clear();
    QTRY_COMPARE(linesOf(m_sleeper, "asleep", m_sleeperOutput), 1);

    m_fixture = std::make_unique<WakeFixture>();
    m_fixture->settings.destinationPort = 9;
    const qint32 index = m_fixture->addHost(u"nas"_s, m_nas->macAddress);
    HostRecord nas = m_fixture->inventory.hostTable.at(index);
    nas.ipAddress = m_nas->address;
    nas.subnetAddress = u"192.0.2.255"_s;
    nas.subnetMask = u"255.255.255.0"_s;
    nas.wakeOnDemand = true;
    nas.checkPorts = {8080};
    m_fixture->inventory.hostTable.store(index, nas);
    m_onDemand =
        std::make_unique<WakeOnDemand>(m_fixture->t.services, m_fixture->inventory, [this](qint32 host) {
            return m_fixture->engine.wakeHost(host, true);
        });
}

void TestWakeOnDemand::startWatch(bool proxy)
{
    QVERIFY(m_onDemand->start(QString(), proxy));
    QVERIFY(m_fixture->inventory.wakeOnDemandWatched);
}

int TestWakeOnDemand::answersForTheNas(FrameCapture& capture) const
{
    int answers = 0;
    for (const QByteArray& frame : capture.sent()) {
        const bool reply = frame.mid(20, 2) == QByteArray("\x00\x02", 2);
        answers += reply && frame.mid(28, 4) == QByteArray::fromHex("c000020b");
    }
    return answers;
}

void TestWakeOnDemand::cleanup()
{
    m_onDemand.reset();
    m_fixture.reset();
    m_lan.reset();
}

// The router's requests come first; the client's one after them is the one that wakes.
void TestWakeOnDemand::routerAloneWakesNothing()
{
    ZUVO_REQUIRE_LAN();
    startWatch(false);
    QVERIFY(m_lan->runInHost(*m_router, {Peer, u"ask"_s, m_nas->address, u"20"_s}));
    QVERIFY(m_lan->runInHost(*m_client, {Peer, u"ask"_s, m_nas->address, u"1"_s}));
    QTRY_COMPARE(m_fixture->engine.wakesSent(), quint64(1));
    QCOMPARE(m_fixture->inventory.hostTable.at(0).lastDemandBy,
             u"%1 (%2)"_s.arg(m_client->macAddress, m_client->address));
    QCOMPARE(demandLines(m_fixture->t), 1);
}

// The client's curl, with the host asleep at its first try, gets the page; a flood of 200 requests
// besides it wakes the host once; this machine never answers ARP for the host.
void TestWakeOnDemand::clientReachesTheSleepingHostWokenOnce()
{
    ZUVO_REQUIRE_LAN();
    startWatch(false);
    FrameCapture arp(u"br0"_s, ETH_P_ARP);
    QVERIFY(arp.isOpen());
    QProcess* curl = m_lan->startInHost(*m_client, u"curl"_s,
                                        {u"-sS"_s, u"--retry"_s, u"30"_s, u"--retry-all-errors"_s,
                                         u"--retry-delay"_s, u"1"_s, u"--connect-timeout"_s, u"3"_s,
                                         u"--max-time"_s, u"20"_s, u"http://%1:8080/"_s.arg(m_nas->address)});
    QVERIFY(curl);
    QVERIFY(m_lan->runInHost(*m_client, {Peer, u"ask"_s, m_nas->address, u"200"_s}));
    QVERIFY(m_lan->runInHost(*m_router, {Peer, u"ask"_s, m_nas->address, u"200"_s}));

    QTRY_VERIFY_WITH_TIMEOUT(curl->state() == QProcess::NotRunning, 30000);
    QCOMPARE(curl->exitCode(), 0);
    QCOMPARE(curl->readAllStandardOutput(), QByteArray("awake\n"));
    QCOMPARE(m_fixture->engine.wakesSent(), quint64(1));
    const HostRecord& nas = m_fixture->inventory.hostTable.at(0);
    QCOMPARE(nas.state, qint32(StateStarting));
    QCOMPARE(nas.lastDemandBy, u"%1 (%2)"_s.arg(m_client->macAddress, m_client->address));
    QVERIFY(m_fixture->t.logged(u"nas: woken on demand, asked for by "_s + nas.lastDemandBy));
    QCOMPARE(demandLines(m_fixture->t), 1);
    QCOMPARE(linesOf(m_sleeper, "up", m_sleeperOutput), 1);

    QCOMPARE(answersForTheNas(arp), 0);
}

// Proxy mode: the client's one connection (no retry) gets through; the router is never answered for
// the NAS; 200 ARP requests and 200 SYNs besides it wake once; once the NAS is up, its address is
// never answered for again.
void TestWakeOnDemand::proxyLetsTheFirstConnectionThrough()
{
    ZUVO_REQUIRE_LAN();
    startWatch(true);
    FrameCapture arp(u"br0"_s, ETH_P_ARP);
    QVERIFY(arp.isOpen());
    QVERIFY(m_lan->runInHost(*m_router, {Peer, u"ask"_s, m_nas->address, u"5"_s}));
    QProcess* curl = m_lan->startInHost(
        *m_client, u"curl"_s, {u"-sS"_s, u"--max-time"_s, u"20"_s, u"http://%1:8080/"_s.arg(m_nas->address)});
    QVERIFY(curl);
    QVERIFY(m_lan->runInHost(*m_client, {Peer, u"ask"_s, m_nas->address, u"200"_s}));
    QVERIFY(m_lan->runInHost(*m_client, {Peer, u"connect"_s, m_nas->address, u"8080"_s, u"200"_s}));

    QTRY_VERIFY_WITH_TIMEOUT(curl->state() == QProcess::NotRunning, 30000);
    QCOMPARE(curl->exitCode(), 0);
    QCOMPARE(curl->readAllStandardOutput(), QByteArray("awake\n"));
    QCOMPARE(m_fixture->engine.wakesSent(), quint64(1));
    QCOMPARE(demandLines(m_fixture->t), 1);
    QCOMPARE(m_fixture->inventory.hostTable.at(0).lastDemandBy,
             u"%1 (%2)"_s.arg(m_client->macAddress, m_client->address));
    QVERIFY(answersForTheNas(arp) > 0);
    for (const QByteArray& frame : arp.sent()) {
        if (frame.mid(20, 2) == QByteArray("\x00\x02", 2))
            QVERIFY2(frame.left(6) != WakeFixture::macBytes(m_router->macAddress), "answered the gateway");
    }
    QTRY_COMPARE(m_onDemand->proxiedHosts(), 0);
    QVERIFY(m_fixture->t.logged(u"nas: no longer answered for (it answers itself)"_s));

    // Up: the client asks again and connects again, to the NAS itself.
    arp.clear();
    QVERIFY(m_lan->runInHost(*m_client, {u"ip"_s, u"neigh"_s, u"flush"_s, u"dev"_s, u"eth0"_s}));
    QVERIFY(m_lan->runInHost(*m_client, {Peer, u"ask"_s, m_nas->address, u"20"_s}));
    QVERIFY(m_lan->runInHost(*m_client, {u"curl"_s, u"-sS"_s, u"--max-time"_s, u"10"_s,
                                         u"http://%1:8080/"_s.arg(m_nas->address)}));
    QCoreApplication::processEvents();
    QCOMPARE(answersForTheNas(arp), 0);
    QCOMPARE(m_fixture->engine.wakesSent(), quint64(1));
}

ZUVO_LAN_TEST_MAIN(TestWakeOnDemand)
#include "tst_wakeondemand.moc"
