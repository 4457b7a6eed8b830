#include "lan/lantest.h"
#include "shell/zuvohome.h"

#include <QNetworkDatagram>
#include <QUdpSocket>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// "02:00:00:00:00:77" becomes the six bytes 02 00 00 00 00 77. The copy is needed because remove()
// changes the string in place.
QByteArray macBytes(const QString& mac)
{
    return QByteArray::fromHex(QString(mac).remove(u':').toLatin1());
}

// A hosts file whose hosts are woken by the directed broadcast of the LAN; `macs` replaces the hosts'
// own MAC addresses where given.
QString writeLanHostsFile(ZuvoHome& home, const QList<const LanHost*>& hosts, const QStringList& macs = {})
{
    QString xml = u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Dornquill><Hosts>\n"_s;
    int n = 0;
    for (const LanHost* host : hosts) {
        ++n;
        // The hosts are named pc1, pc2 and so on by position. arg(n) fills %1 first, which leaves
        // %2 and %3 for the address and the MAC. A shorter `macs` replaces only the first ones:
        // with one entry and two hosts, pc1 gets that MAC and pc2 keeps its own.
        xml += u"<Host><HostName>pc%1</HostName><IPAddress>%2</IPAddress><MACAddress>%3</MACAddress>"
               "<SubnetAddress>192.0.2.255</SubnetAddress><SubnetMask>255.255.255.0</SubnetMask>"
               "<Timer>"_s.arg(n)
                   .arg(host->address, macs.value(n - 1, host->macAddress));
        // All seven days are switched off, so no timer wakes a host during a test. arg(d) fills
        // both places of %1.
        for (int d = 1; d <= 7; ++d)
            xml += u"<Day_%1><WakeHour>0</WakeHour><WakeMinute>0</WakeMinute><WakeSecond>0</WakeSecond>"
                   "<WakeEnabled>0</WakeEnabled></Day_%1>"_s.arg(d);
        xml += u"</Timer></Host>\n"_s;
    }
    xml += u"</Hosts><Groups><ActiveGroups/></Groups></Dornquill>\n"_s;
    const QString file = home.path(u"lan.xml"_s);
    QFile out(file);
    if (out.open(QIODevice::WriteOnly))
        out.write(xml.toUtf8());
    return file;
}

} // namespace

// /Wait of a /Close run on the virtual LAN: the test listens for the wake's
// broadcast itself and plugs a host in when its packet arrives.
class TestZuvoWait : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void waitEndsWithTheHosts_data();
    void waitEndsWithTheHosts();
    void badWaitSwitchesAreRefused_data();
    void badWaitSwitchesAreRefused();
    void answersFromAnotherMacDoNotCount();
    void waitPortWaitsForTheService();
    void waitFollowsAHostToItsNewAddress();

private:
    std::unique_ptr<VirtualLan> m_lan;
    LanHost* m_sleeper = nullptr; // unplugged until its packet arrives
    LanHost* m_dead = nullptr;    // never comes up
    LanHost* m_other = nullptr;   // up, at an address the hosts file gives to another card
    LanHost* m_server = nullptr;  // up, its service (TCP port 22) not yet
    LanHost* m_mover = nullptr;   // comes back at another address
};

void TestZuvoWait::initTestCase()
{
    if (!LanSandbox::active())
        return;
    m_lan = std::make_unique<VirtualLan>();
    m_sleeper = m_lan->addHost(u"192.0.2.11"_s);
    m_dead = m_lan->addHost(u"192.0.2.12"_s);
    m_other = m_lan->addHost(u"192.0.2.13"_s);
    m_server = m_lan->addHost(u"192.0.2.14"_s);
    m_mover = m_lan->addHost(u"192.0.2.15"_s);
    QVERIFY2(m_sleeper && m_dead && m_other && m_server && m_mover, qPrintable(m_lan->error()));
}

void TestZuvoWait::waitEndsWithTheHosts_data()
{
    QTest::addColumn<bool>("withDead");
    QTest::addColumn<QString>("waitWord");
    // One host that stays down is enough for 1, even if the others came up.
    QTest::addColumn<int>("exitCode");
    QTest::newRow("the woken host comes up") << false << u"/Wait"_s << 0;
    QTest::newRow("GNU spelling") << false << u"--wait"_s << 0;
    QTest::newRow("one never comes up") << true << u"/Wait"_s << 1;
}

void TestZuvoWait::waitEndsWithTheHosts()
{
    ZUVO_REQUIRE_LAN();
    QFETCH(bool, withDead);
    QFETCH(QString, waitWord);
    QFETCH(int, exitCode);
    // Done for every row, since the row before leaves the sleeper plugged in.
    QVERIFY(m_lan->setLinkUp(*m_sleeper, false));
    QVERIFY(m_lan->setLinkUp(*m_dead, false));

    QUdpSocket receiver;
    // Port 0 lets the system pick a free one, which the settings below pass on to zuvo.
    QVERIFY(receiver.bind(QHostAddress::AnyIPv4, 0));
    ZuvoHome home;
    home.setSettings(
        {{u"ZuvoDestinationPort"_s, QString::number(receiver.localPort())}, {u"Ping_TimeOut"_s, u"200"_s}});
    QList<const LanHost*> hosts{m_sleeper};
    if (withDead)
        hosts.append(m_dead);
    const QString file = writeLanHostsFile(home, hosts);

    QList<QByteArray> packets;
    bool pluggedIn = false;
    // Empties the socket on each call and keeps the packets for the count at the end. The awaited
    // packet is 6 bytes of FF and then the MAC 16 times, 6 + 16 * 6 = 102 bytes, and must match as
    // a whole. The flag makes sure the link is raised only once.
    const auto watch = [&] {
        while (receiver.hasPendingDatagrams())
            packets.append(receiver.receiveDatagram().data());
        if (!pluggedIn &&
            packets.contains(QByteArray(6, char(0xFF)) + macBytes(m_sleeper->macAddress).repeated(16))) {
            pluggedIn = true;
            m_lan->setLinkUp(*m_sleeper, true);
        }
    };
    QString output;
    // The wait of 6 s stays well below the 20 s after which run() gives up and returns -1.
    const int code = home.run(
        {u"/Wake"_s, u"/WakeFile"_s, file, waitWord, u"6"_s, u"/Close"_s, u"/LogFile"_s, home.logFile()},
        watch, &output);
    QCOMPARE(code, exitCode);
    // Shows that the host came up through its packet, as nothing else here raises the link.
    QVERIFY(pluggedIn);
    QVERIFY(home.logHas(u"pc1 came up "_s));
    QVERIFY(!home.logHas(u"pc1 did not come up"_s));
    if (withDead) {
        QVERIFY(home.logHas(u"pc2 did not come up within 6 s of its wake."_s));
        // Sent once more halfway through the wait: two wakes of two packets each.
        QVERIFY(home.logHas(u"pc2 has not answered"_s));
        const QByteArray deadPacket = QByteArray(6, char(0xFF)) + macBytes(m_dead->macAddress).repeated(16);
        // The count is complete because run() calls watch once more after zuvo has ended.
        QCOMPARE(packets.count(deadPacket), 4);
    }
}

void TestZuvoWait::badWaitSwitchesAreRefused_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    QTest::newRow("not a number") << QStringList{u"/Wake"_s, u"pc1"_s, u"/Wait"_s, u"soon"_s, u"/Close"_s}
                                  << u"/Wait takes a number of seconds"_s;
    // The window opened and waited for nothing.
    QTest::newRow("without /Close") << QStringList{u"/Wake"_s, u"pc1"_s, u"/Wait"_s, u"60"_s}
                                    << u"/Wait belongs to /Close"_s;
    QTest::newRow("port without /Wait")
        << QStringList{u"/Wake"_s, u"pc1"_s, u"/WaitPort"_s, u"22"_s, u"/Close"_s}
        << u"/WaitPort belongs to /Wait"_s;
    QTest::newRow("no port") << QStringList{u"/Wake"_s,     u"pc1"_s, u"/Wait"_s,
                                            u"/WaitPort"_s, u"ssh"_s, u"/Close"_s}
                             << u"/WaitPort takes a TCP port number"_s;
}

void TestZuvoWait::badWaitSwitchesAreRefused()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    ZuvoHome home;
    QString output;
    QCOMPARE(home.run(arguments, {}, &output), 2);
    QVERIFY2(output.contains(message), qPrintable(output));
    QVERIFY2(output.contains(u"Usage: zuvo"_s), qPrintable(output));
}

void TestZuvoWait::waitPortWaitsForTheService()
{
    ZUVO_REQUIRE_LAN();
    ZuvoHome home;
    QUdpSocket receiver; // takes the wake's broadcast
    QVERIFY(receiver.bind(QHostAddress::AnyIPv4, 0));
    home.setSettings(
        {{u"ZuvoDestinationPort"_s, QString::number(receiver.localPort())}, {u"Ping_TimeOut"_s, u"200"_s}});
    const QString file = writeLanHostsFile(home, {m_server});
    const QStringList wake{u"/Wake"_s,     u"pc1"_s, u"/WakeFile"_s, file,          u"/Wait"_s,    u"2"_s,
                           u"/WaitPort"_s, u"22"_s,  u"/Close"_s,    u"/LogFile"_s, home.logFile()};
    // The host answers echo requests at once, its service does not: the wait ended 0.2 s after the
    // wake, and the command after it failed.
    QCOMPARE(home.run(wake), 1);
    QVERIFY(home.logHas(u"pc1 did not come up within 2 s of its wake."_s));
    QFile::remove(home.logFile());

    QVERIFY(m_lan->startInHost(*m_server, u"socat"_s, {u"TCP-LISTEN:22,fork,reuseaddr"_s, u"SYSTEM:true"_s}));
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            QString listening;
            return m_lan->runInHost(*m_server, {u"ss"_s, u"-Hltn"_s, u"sport = :22"_s}, &listening) &&
                   !listening.trimmed().isEmpty();
        }(),
        10000);
    QCOMPARE(home.run(wake), 0);
    QVERIFY(home.logHas(u"(TCP port 22 accepted)"_s));
}

void TestZuvoWait::waitFollowsAHostToItsNewAddress()
{
    ZUVO_REQUIRE_LAN();
    ZuvoHome home;
    QUdpSocket receiver;
    QVERIFY(receiver.bind(QHostAddress::AnyIPv4, 0));
    home.setSettings(
        {{u"ZuvoDestinationPort"_s, QString::number(receiver.localPort())}, {u"Ping_TimeOut"_s, u"200"_s}});
    const QString file = writeLanHostsFile(home, {m_mover});
    // It came back with a new lease, and the neighbour table has seen it there.
    QVERIFY(m_lan->changeAddress(*m_mover, u"192.0.2.25"_s));
    QUdpSocket().writeDatagram("x", QHostAddress(m_mover->address), 9);
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            QString entry;
            return VirtualLan::run({u"ip"_s, u"neigh"_s, u"show"_s, m_mover->address}, &entry) &&
                   entry.contains(u"REACHABLE"_s);
        }(),
        10000);
    QCOMPARE(home.run({u"/Wake"_s, u"pc1"_s, u"/WakeFile"_s, file, u"/Wait"_s, u"4"_s, u"/Close"_s,
                       u"/LogFile"_s, home.logFile()}),
             0);
    QVERIFY(
        home.logHas(u"pc1 (MAC "_s + m_mover->macAddress + u") has moved from 192.0.2.15 to 192.0.2.25"_s));
    QVERIFY(home.logHas(u"pc1 came up "_s));
    QFile written(file); // a /Close run leaves the file alone
    QVERIFY(written.open(QIODevice::ReadOnly));
    QVERIFY(written.readAll().contains("<IPAddress>192.0.2.15</IPAddress>"));
}

void TestZuvoWait::answersFromAnotherMacDoNotCount()
{
    ZUVO_REQUIRE_LAN();
    ZuvoHome home;
    QUdpSocket receiver; // takes the wake's broadcast, so that nothing answers it
    QVERIFY(receiver.bind(QHostAddress::AnyIPv4, 0));
    home.setSettings(
        {{u"ZuvoDestinationPort"_s, QString::number(receiver.localPort())}, {u"Ping_TimeOut"_s, u"200"_s}});
    // pc1 had the address before the device that answers there now; pc2 is that device.
    const QString file = writeLanHostsFile(home, {m_other, m_other}, {u"02:00:00:00:00:77"_s});

    QString output;
    // pc2 is online, but pc1 at the same address is not, and that makes it 1.
    QCOMPARE(home.run({u"--status"_s, u"--wake-file"_s, file, u"--log-file"_s, home.logFile()}, {}, &output),
             1);
    QVERIFY2(output.contains(u"pc1\t192.0.2.13\tOffline"_s), qPrintable(output));
    QVERIFY2(output.contains(u"pc2\t192.0.2.13\tOnline"_s), qPrintable(output));
    const QString answeredBy =
        u"pc1 (192.0.2.13): the answer came from MAC "_s + m_other->macAddress.toUpper();
    QVERIFY(home.logHas(answeredBy));
    // Otherwise the line from the --status run would satisfy the check after the wake below.
    QFile::remove(home.logFile());

    // The device at pc1's address answers all through the wait, so a check by address alone would
    // end it with success.
    QCOMPARE(home.run({u"/Wake"_s, u"pc1"_s, u"/WakeFile"_s, file, u"/Wait"_s, u"2"_s, u"/Close"_s,
                       u"/LogFile"_s, home.logFile()}),
             1);
    QVERIFY(home.logHas(answeredBy));
    QVERIFY(home.logHas(u"pc1 did not come up within 2 s of its wake."_s));
}

ZUVO_LAN_TEST_MAIN(TestZuvoWait)
#include "tst_zuvowait.moc"
