/*
 * Sends wakes over a virtual network and captures two links, the bridge br0 and a second card, to
 * see which one carries the packets and to which addresses. initTestCase builds the network once
 * and cleanupTestCase removes the second link. Outside the sandbox nothing is built and m_pc stays
 * null, so each test begins with ZUVO_REQUIRE_LAN, ahead of addHost, which reads m_pc. Captures
 * are opened before the wake, and pending packets are drained before the links are compared.
 */
#include "lan/lantest.h"
#include "wake/linkcapture.h"
#include "wake/magicpacket.h"
#include "wake/wakefixture.h"

#include <QScopeGuard>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {
const QString RouteMac = u"02:00:5e:10:20:30"_s;
const QString SecondLink = u"wl0"_s; // a second network card: a veth whose peer stays here
const QString SecondLinkAddress = u"198.51.100.1/24"_s;

// Sorted because arrival order is not fixed, with duplicates kept so that a comparison also checks
// how often each target was used. Expected lists must be in the same text order.
QStringList destinations(const QList<LinkCapture::Datagram>& datagrams)
{
    QStringList seen;
    for (const LinkCapture::Datagram& d : datagrams)
        seen.append(u"%1:%2"_s.arg(d.destination).arg(d.port));
    std::sort(seen.begin(), seen.end());
    return seen;
}

// The command's output is discarded; a failure is printed as a warning and returned, so the caller
// decides whether it matters.
bool ip(const QStringList& arguments)
{
    QString error;
    const bool ok = VirtualLan::run(QStringList{u"ip"_s} + arguments, nullptr, &error);
    if (!ok)
        qWarning("%s", qPrintable(error));
    return ok;
}
} // namespace

// Where the wake packets go: by the network interface a host names, and to the extra destinations.
class TestWakeRoutes : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void packetsLeaveByTheNamedInterface_data();
    void packetsLeaveByTheNamedInterface();
    void extraDestinations_data();
    void extraDestinations();

private:
    qint32 addHost(WakeFixture& f, const QString& subnetAddress, const QString& mask,
                   const QString& networkInterface);

    std::unique_ptr<VirtualLan> m_lan;
    // Comes from m_lan and is not deleted here.
    LanHost* m_pc = nullptr;
};

void TestWakeRoutes::initTestCase()
{
    if (!LanSandbox::active())
        return;
    m_lan = std::make_unique<VirtualLan>();
    m_pc = m_lan->addHost(u"192.0.2.11"_s);
    QVERIFY2(m_pc, qPrintable(m_lan->error()));
    QVERIFY(ip(
        {u"link"_s, u"add"_s, SecondLink, u"type"_s, u"veth"_s, u"peer"_s, u"name"_s, SecondLink + u"p"_s}));
    QVERIFY(ip({u"addr"_s, u"add"_s, SecondLinkAddress, u"dev"_s, SecondLink}));
    // A veth link has a carrier only when both ends are up, so the peer is raised too.
    QVERIFY(ip({u"link"_s, u"set"_s, SecondLink + u"p"_s, u"up"_s}));
    QVERIFY(ip({u"link"_s, u"set"_s, SecondLink, u"up"_s}));
}

void TestWakeRoutes::cleanupTestCase()
{
    // Deleting one end of a veth pair removes its peer as well.
    if (LanSandbox::active())
        ip({u"link"_s, u"del"_s, SecondLink});
}

qint32 TestWakeRoutes::addHost(WakeFixture& f, const QString& subnetAddress, const QString& mask,
                               const QString& networkInterface)
{
    const qint32 index = f.addHost(u"pc"_s, RouteMac);
    // The record is edited as a copy; without the store call below, the table would keep the
    // fixture's values.
    HostRecord host = f.inventory.hostTable.at(index);
    host.ipAddress = m_pc->address;
    host.subnetAddress = subnetAddress;
    host.subnetMask = mask;
    host.networkInterface = networkInterface;
    f.inventory.hostTable.store(index, host);
    return index;
}

void TestWakeRoutes::packetsLeaveByTheNamedInterface_data()
{
    QTest::addColumn<QString>("networkInterface");
    QTest::addColumn<QString>("subnetAddress");
    QTest::addColumn<QString>("subnetMask");
    QTest::addColumn<QString>("seenOn"); // the link that carries the packets

    QTest::newRow("no interface: the routes decide")
        << QString() << u"192.0.2.0"_s << u"255.255.255.0"_s << u"br0"_s;
    // The route names the bridge; the host's interface wins, and the bridge carries nothing.
    QTest::newRow("directed broadcast of the bridge's network, by the second link")
        << SecondLink << u"192.0.2.0"_s << u"255.255.255.0"_s << SecondLink;
    QTest::newRow("second link's network, by its own link")
        << SecondLink << u"198.51.100.0"_s << u"255.255.255.0"_s << SecondLink;
    // The limited broadcast has no route here at all: only the interface gives it a way out.
    QTest::newRow("limited broadcast by the bridge")
        << u"br0"_s << u"255.255.255.255"_s << u"255.255.255.255"_s << u"br0"_s;
    QTest::newRow("limited broadcast by the second link")
        << SecondLink << u"255.255.255.255"_s << u"255.255.255.255"_s << SecondLink;
}

void TestWakeRoutes::packetsLeaveByTheNamedInterface()
{
    ZUVO_REQUIRE_LAN();
    QFETCH(QString, networkInterface);
    QFETCH(QString, subnetAddress);
    QFETCH(QString, subnetMask);
    QFETCH(QString, seenOn);
    // Both captures must be open before the wake, or the first packet would be missed.
    LinkCapture bridge(u"br0"_s);
    LinkCapture second(SecondLink);
    QVERIFY(bridge.isOpen() && second.isOpen());
    WakeFixture f;
    f.settings.destinationPort = 9;
    const qint32 host = addHost(f, subnetAddress, subnetMask, networkInterface);

    QVERIFY(f.engine.wakeHost(host, true));
    // Both packets have left before the links are read, so an empty result on the other link
    // covers the repeat too.
    f.engine.waitForPendingPackets();
    const QByteArray packet = MagicPacket::buildPacket(RouteMac);
    LinkCapture& named = seenOn == u"br0"_s ? bridge : second;
    LinkCapture& other = seenOn == u"br0"_s ? second : bridge;
    QTRY_COMPARE(named.carrying(packet).size(), 2); // the first packet and the second one
    // Comparing destinations instead of a count shows on failure where stray packets went.
    QCOMPARE(destinations(other.carrying(packet)), QStringList());
}

void TestWakeRoutes::extraDestinations_data()
{
    QTest::addColumn<bool>("extra");
    QTest::addColumn<QString>("networkInterface");
    QTest::addColumn<QStringList>("expected"); // of one packet; each is sent twice
    // The host's own address and the limited broadcast get ports 7 and 9, the directed broadcast
    // only port 9.
    const QStringList all{u"192.0.2.11:7"_s, u"192.0.2.11:9"_s, u"192.0.2.255:9"_s, u"255.255.255.255:7"_s,
                          u"255.255.255.255:9"_s};
    QTest::newRow("off: the directed broadcast alone")
        << false << QString() << QStringList{u"192.0.2.255:9"_s};
    QTest::newRow("on") << true << QString() << all;
    QTest::newRow("on, by the named interface") << true << u"br0"_s << all;
}

void TestWakeRoutes::extraDestinations()
{
    ZUVO_REQUIRE_LAN();
    QFETCH(bool, extra);
    QFETCH(QString, networkInterface);
    QFETCH(QStringList, expected);
    // Where a network has a default route, the limited broadcast follows it.
    QVERIFY(ip({u"route"_s, u"add"_s, u"default"_s, u"dev"_s, u"br0"_s}));
    // Also runs when a QVERIFY below returns early. A route left behind would make the next row's
    // attempt to add it fail.
    const auto removeRoute = qScopeGuard([] { ip({u"route"_s, u"del"_s, u"default"_s}); });
    LinkCapture bridge(u"br0"_s);
    LinkCapture second(SecondLink);
    QVERIFY(bridge.isOpen() && second.isOpen());
    WakeFixture f;
    f.settings.destinationPort = 9;
    f.settings.extraDestinations = extra;
    const qint32 host = addHost(f, u"192.0.2.0"_s, u"255.255.255.0"_s, networkInterface);

    QVERIFY(f.engine.wakeHost(host, true));
    f.engine.waitForPendingPackets();
    // Each target is sent to twice. Doubling neighbours keeps the list sorted, so A, B becomes A,
    // A, B, B and matches the sorted capture.
    QStringList twice;
    for (const QString& d : expected)
        twice << d << d;
    const QByteArray packet = MagicPacket::buildPacket(RouteMac);
    // Polls until all packets are captured: ten with the setting on, two with it off.
    QTRY_COMPARE(destinations(bridge.carrying(packet)), twice);
    QCOMPARE(destinations(second.carrying(packet)), QStringList());
    QCOMPARE(f.t.lines.filter(u"extra destinations"_s), QStringList());
}

ZUVO_LAN_TEST_MAIN(TestWakeRoutes)
#include "tst_wakeroutes.moc"
