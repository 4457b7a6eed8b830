#include "lan/framecapture.h"
#include "lan/lantest.h"
#include "wake/ethernetwake.h"
#include "wake/linkcapture.h"
#include "wake/magicpacket.h"
#include "wake/wakefixture.h"

#include <QScopeGuard>
#include <QStandardPaths>

#include <linux/capability.h>
#include <sys/syscall.h>

using namespace Qt::StringLiterals;

namespace {
const QString Bridge = u"br0"_s;
const QString CardMac = u"02:11:22:33:44:55"_s;

// Takes CAP_NET_RAW out of this thread's effective set while it lives (root has it; the kernel checks
// the effective set, not the user), and gives it back.
class WithoutNetRaw
{
public:
    WithoutNetRaw()
    {
        m_ok = ::syscall(SYS_capget, &m_header, m_saved) == 0;
        __user_cap_data_struct dropped[2] = {m_saved[0], m_saved[1]};
        dropped[CAP_NET_RAW / 32].effective &= ~(1u << (CAP_NET_RAW % 32));
        m_ok = m_ok && ::syscall(SYS_capset, &m_header, dropped) == 0;
    }
    ~WithoutNetRaw() { ::syscall(SYS_capset, &m_header, m_saved); }
    bool ok() const { return m_ok; }

private:
    __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_saved[2] = {};
    bool m_ok = false;
};

void sendWithMagicPacket(const QString& mac, const QByteArray& password, QString* error)
{
    MagicPacket packet;
    packet.setNICAddress(mac);
    packet.setIPSubnetMask(u"255.255.255.0"_s);
    packet.setIPSubnetAddress(u"192.0.2.255"_s);
    packet.setSecureOnPassword(password);
    packet.setWakeMethod(WakeByEthernet, Bridge);
    packet.wakeUp();
    *error = packet.lastSendError();
}
} // namespace

// The magic packet as a raw Ethernet frame (EtherType 0x0842), on the virtual LAN's bridge.
class TestEthernetWake : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void framesMatchEtherwake_data();
    void framesMatchEtherwake();
    void wakeMethodChoosesWhatGoesOut_data();
    void wakeMethodChoosesWhatGoesOut();
    void missingCapabilityIsSaidPlainly_data();
    void missingCapabilityIsSaidPlainly();
    void ipv6HostWokenOnItsLink();

private:
    std::unique_ptr<VirtualLan> m_lan;
    LanHost* m_pc = nullptr;
};

void TestEthernetWake::initTestCase()
{
    if (!LanSandbox::active())
        return;
    m_lan = std::make_unique<VirtualLan>();
    QVERIFY2(m_lan->isReady(), qPrintable(m_lan->error()));
    m_pc = m_lan->addHost(u"192.0.2.11"_s);
    QVERIFY2(m_pc, qPrintable(m_lan->error()));
}

void TestEthernetWake::cleanupTestCase()
{
    m_lan.reset();
}

void TestEthernetWake::framesMatchEtherwake_data()
{
    QTest::addColumn<QString>("etherwakePassword"); // as etherwake's -p takes it
    QTest::addColumn<QByteArray>("password");
    QTest::newRow("no SecureOn") << QString() << QByteArray();
    QTest::newRow("SecureOn of six bytes")
        << u"01:02:03:04:05:06"_s << QByteArray("\x01\x02\x03\x04\x05\x06", 6);
    QTest::newRow("SecureOn of four bytes") << u"10.20.30.40"_s << QByteArray("\x0a\x14\x1e\x28", 4);
}

// The whole frame, header included, byte for byte as Debian's etherwake sends it for the same card.
void TestEthernetWake::framesMatchEtherwake()
{
    ZUVO_REQUIRE_LAN();
    const QString etherwake = QStandardPaths::findExecutable(u"etherwake"_s, {u"/usr/sbin"_s, u"/sbin"_s});
    if (etherwake.isEmpty())
        QSKIP("etherwake is not installed (scripts/install-deps.sh installs it)");
    QFETCH(QString, etherwakePassword);
    QFETCH(QByteArray, password);

    FrameCapture capture(Bridge, EthernetWake::EtherType);
    QVERIFY(capture.isOpen());
    QString error;
    sendWithMagicPacket(CardMac, password, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QStringList arguments{u"-i"_s, Bridge};
    if (!etherwakePassword.isEmpty())
        arguments << u"-p"_s << etherwakePassword;
    QVERIFY2(VirtualLan::run(QStringList{etherwake} + arguments + QStringList{CardMac}, nullptr, &error),
             qPrintable(error));

    QTRY_COMPARE(capture.sent().size(), 2);
    const QList<QByteArray> frames = capture.sent();
    QCOMPARE(frames[0].toHex(' '), frames[1].toHex(' '));
    QCOMPARE(frames[0].size(), 14 + MagicPacket::PacketSize + password.size());
    QCOMPARE(frames[0].left(6), QByteArray::fromHex("021122334455")); // to the card itself
    QCOMPARE(frames[0].mid(12, 2), QByteArray("\x08\x42", 2));
}

void TestEthernetWake::wakeMethodChoosesWhatGoesOut_data()
{
    QTest::addColumn<qint32>("method");
    QTest::addColumn<bool>("datagram");
    QTest::addColumn<bool>("frame");
    QTest::newRow("udp") << qint32(WakeByUdp) << true << false;
    QTest::newRow("ethernet") << qint32(WakeByEthernet) << false << true;
    QTest::newRow("both") << qint32(WakeByUdpAndEthernet) << true << true;
}

// A host's method through the wake engine; its frame finds the bridge by the host's address alone.
void TestEthernetWake::wakeMethodChoosesWhatGoesOut()
{
    ZUVO_REQUIRE_LAN();
    QFETCH(qint32, method);
    QFETCH(bool, datagram);
    QFETCH(bool, frame);

    WakeFixture f;
    f.settings.destinationPort = 9;
    const qint32 index = f.addHost(u"pc"_s, m_pc->macAddress);
    HostRecord host = f.inventory.hostTable.at(index);
    host.ipAddress = m_pc->address;
    host.subnetAddress = u"192.0.2.255"_s;
    host.subnetMask = u"255.255.255.0"_s;
    host.wakeMethod = method;
    f.inventory.hostTable.store(index, host);

    FrameCapture frames(Bridge, EthernetWake::EtherType);
    LinkCapture datagrams(Bridge);
    QVERIFY(frames.isOpen() && datagrams.isOpen());
    QVERIFY(f.engine.wakeHost(index, false));
    f.engine.waitForPendingPackets(); // the second packet too

    const QByteArray payload = MagicPacket::buildPacket(m_pc->macAddress);
    QTRY_COMPARE(datagrams.carrying(payload).size(), datagram ? 2 : 0);
    QTRY_COMPARE(frames.sent().size(), frame ? 2 : 0);
    for (const QByteArray& sent : frames.sent()) {
        QCOMPARE(sent.mid(14), payload);
        QCOMPARE(sent.left(6), WakeFixture::macBytes(m_pc->macAddress));
    }
    QCOMPARE(f.inventory.hostTable.at(index).state, qint32(StateStarting));
}

void TestEthernetWake::missingCapabilityIsSaidPlainly_data()
{
    QTest::addColumn<qint32>("method");
    QTest::addColumn<bool>("sent");
    QTest::newRow("ethernet alone fails") << qint32(WakeByEthernet) << false;
    QTest::newRow("both: the datagram still goes") << qint32(WakeByUdpAndEthernet) << true;
}

void TestEthernetWake::missingCapabilityIsSaidPlainly()
{
    ZUVO_REQUIRE_LAN();
    QFETCH(qint32, method);
    QFETCH(bool, sent);

    QUdpSocket socket;
    MagicPacket packet;
    packet.setWinsockControl(&socket);
    packet.setNICAddress(CardMac);
    packet.setIPSubnetMask(u"255.255.255.0"_s);
    packet.setIPSubnetAddress(u"192.0.2.255"_s);
    packet.setDestinationPort(9);
    packet.setWakeMethod(method, Bridge);
    FrameCapture frames(Bridge, EthernetWake::EtherType); // opened while the capability is there
    {
        WithoutNetRaw dropped;
        QVERIFY(dropped.ok());
        packet.wakeUp();
    }
    QCOMPARE(packet.lastSendSucceeded(), sent);
    const QString told = sent ? packet.lastExtraErrors().join(u"; "_s) : packet.lastSendError();
    QVERIFY2(told.contains(u"CAP_NET_RAW"_s), qPrintable(told));
    QVERIFY(frames.sent().isEmpty());
}

// A host with an IPv6 address on a link without IPv4: its packets go to the all-nodes group ff02::1 of
// that link (found by the host's prefix) and to its address.
void TestEthernetWake::ipv6HostWokenOnItsLink()
{
    ZUVO_REQUIRE_LAN();
    const auto ip = [](const QStringList& arguments) {
        QString error;
        const bool ok = VirtualLan::run(QStringList{u"ip"_s} + arguments, nullptr, &error);
        if (!ok)
            qWarning("%s", qPrintable(error));
        return ok;
    };
    QVERIFY(ip({u"netns"_s, u"add"_s, u"v6host"_s}));
    const auto removed = qScopeGuard([&ip] {
        ip({u"link"_s, u"del"_s, u"v6a"_s});
        ip({u"netns"_s, u"del"_s, u"v6host"_s});
    });
    QVERIFY(ip({u"link"_s, u"add"_s, u"v6a"_s, u"type"_s, u"veth"_s, u"peer"_s, u"name"_s, u"v6b"_s,
                u"netns"_s, u"v6host"_s}));
    QVERIFY(ip({u"addr"_s, u"add"_s, u"2001:db8:6::1/64"_s, u"dev"_s, u"v6a"_s, u"nodad"_s}));
    QVERIFY(ip({u"link"_s, u"set"_s, u"v6a"_s, u"up"_s}));
    QVERIFY(ip(
        {u"-n"_s, u"v6host"_s, u"addr"_s, u"add"_s, u"2001:db8:6::11/64"_s, u"dev"_s, u"v6b"_s, u"nodad"_s}));
    QVERIFY(ip({u"-n"_s, u"v6host"_s, u"link"_s, u"set"_s, u"v6b"_s, u"up"_s}));

    WakeFixture f;
    f.settings.destinationPort = 9;
    const qint32 index = f.addHost(u"nas6"_s, u"02:11:22:33:44:66"_s);
    HostRecord host = f.inventory.hostTable.at(index);
    host.ipAddress = u"2001:db8:6::11"_s;
    f.inventory.hostTable.store(index, host);

    FrameCapture frames(u"v6a"_s, ETH_P_IPV6);
    QVERIFY(frames.isOpen());
    QVERIFY(f.engine.wakeHost(index, false));
    const QByteArray magic = MagicPacket::buildPacket(u"02:11:22:33:44:66"_s);
    const auto sentTo = [&frames, &magic](const QByteArray& destination) {
        int count = 0;
        for (const QByteArray& frame : frames.sent()) {
            // Ethernet 14, IPv6 40 (next header UDP), UDP 8 to port 9, then the packet.
            const bool multicast = destination.startsWith('\xff');
            if (multicast && frame.left(6) != QByteArray::fromHex("333300000001"))
                continue;
            if (frame.size() >= 62 && frame[20] == 17 && frame.mid(38, 16) == destination &&
                frame.mid(56, 2) == QByteArray("\x00\x09", 2) && frame.mid(62) == magic)
                ++count;
        }
        return count;
    };
    QTRY_COMPARE(sentTo(QByteArray::fromHex("ff020000000000000000000000000001")), 2);
    QTRY_COMPARE(sentTo(QByteArray::fromHex("20010db8000600000000000000000011")), 2);
    QCOMPARE(f.inventory.hostTable.at(index).state, qint32(StateStarting));
}

ZUVO_LAN_TEST_MAIN(TestEthernetWake)
#include "tst_ethernetwake.moc"
