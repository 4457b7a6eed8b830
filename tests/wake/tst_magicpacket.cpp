/*
 * Tests MagicPacket in three stages: the static functions that normalise addresses and compute a
 * broadcast address, the setters that store or reject values, and wakeUp() sending through a
 * caller's UDP socket. The first two are tables of text in and text out, where a null string
 * stands for refused input. Sends go over loopback to m_receiver, which init() binds afresh, and
 * the bytes are compared with a packet built here. Invalid values make the setters throw a
 * ZuvoError, while a failed wakeUp() only records its error, so the tests check the two in
 * different ways.
 */
#include "core/zuvoerror.h"
#include "wake/magicpacket.h"

#include <QNetworkDatagram>
#include <QTest>
#include <QUdpSocket>

#include <functional>
#include <optional>

#ifdef Q_OS_WIN
#include <winsock2.h>
#include <ws2tcpip.h>
using NativeSocket = SOCKET;
#else
#include <sys/socket.h>
using NativeSocket = int;
#endif

using namespace Qt::StringLiterals;

namespace {

const QHostAddress Loopback(QHostAddress::LocalHost);

// Runs the action and returns the ZuvoError it threw, or nothing if it threw none. Other
// exceptions pass through and fail the test.
std::optional<ZuvoError> errorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const ZuvoError& e) {
        return e;
    }
    return std::nullopt;
}

// The packet for 00:11:22:AA:BB:CC written out by hand, independent of the code under test.
QByteArray expectedPacket()
{
    // Six bytes of 0xFF and sixteen copies of the address: 6 + 16 * 6 = 102 bytes. The length is
    // given to append() because the address begins with a zero byte, which would otherwise end the
    // text at once.
    QByteArray packet(6, char(0xFF));
    for (int j = 0; j < 16; ++j)
        packet.append("\x00\x11\x22\xAA\xBB\xCC", 6);
    return packet;
}

int broadcastFlag(qintptr descriptor)
{
    // Stays -1 if getsockopt fails, so a failed query is not mistaken for 0, the flag switched
    // off.
    int value = -1;
    socklen_t length = sizeof value;
    ::getsockopt(static_cast<NativeSocket>(descriptor), SOL_SOCKET, SO_BROADCAST,
                 reinterpret_cast<char*>(&value), &length);
    return value;
}

} // namespace

class TestMagicPacket : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void normalizesNicAddress_data();
    void normalizesNicAddress();
    void normalizesIpAddress_data();
    void normalizesIpAddress();
    void computesBroadcastAddress_data();
    void computesBroadcastAddress();

    void settersStoreNormalisedValues_data();
    void settersStoreNormalisedValues();
    void settersRejectInvalidValues_data();
    void settersRejectInvalidValues();
    void rejectsMissingSocket();

    void sendsTwoIdenticalPackets_data();
    void sendsTwoIdenticalPackets();
    void enablesBroadcastOnCallersSocket();
    void failedWakeIsRecordedNotThrown_data();
    void failedWakeIsRecordedNotThrown();

private:
    QUdpSocket m_receiver;
};

void TestMagicPacket::init()
{
    // Closing drops datagrams still queued from the row before, which could otherwise be read as
    // this row's result. Port 0 lets the system choose the new one.
    m_receiver.close();
    QVERIFY(m_receiver.bind(Loopback, 0));
}

void TestMagicPacket::normalizesNicAddress_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    // Characters that are not hex digits are dropped, the rest is put in upper case, and exactly
    // 12 digits must remain.
    QTest::newRow("colons, lower case") << u"00:11:22:aa:bb:cc"_s << u"001122AABBCC"_s;
    QTest::newRow("dashes") << u"00-11-22-AA-BB-CC"_s << u"001122AABBCC"_s;
    QTest::newRow("blanks around") << u"  001122aabbcc \t"_s << u"001122AABBCC"_s;
    QTest::newRow("dotted groups") << u"0011.22aa.bbcc"_s << u"001122AABBCC"_s;
    // G, H and Z are not hex digits. Without them the text is 001122AABBCC, so it passes.
    QTest::newRow("letters after F dropped") << u"00G11H22AAZBBCC"_s << u"001122AABBCC"_s;
    QTest::newRow("11 digits") << u"00:11:22:AA:BB:C"_s << QString();
    QTest::newRow("13 digits") << u"00:11:22:AA:BB:CC:D"_s << QString();
    // Only the x is dropped. The 0 before it stays and makes 13 digits, one too many.
    QTest::newRow("0x prefix keeps its 0") << u"0x001122AABBCC"_s << QString();
    QTest::newRow("empty") << QString() << QString();
}

void TestMagicPacket::normalizesNicAddress()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(MagicPacket::normalizeNicAddress(text), expected);
}

void TestMagicPacket::normalizesIpAddress_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    // Only digits and dots count. There must be four groups of 0 to 255, and each loses its
    // leading zeros: 001 becomes 1, 010 becomes 10, read as decimal and not as octal.
    QTest::newRow("leading zeros, blanks") << u" 192.168.001.010 "_s << u"192.168.1.10"_s;
    QTest::newRow("zero groups") << u"000.0.00.0"_s << u"0.0.0.0"_s;
    QTest::newRow("other characters dropped") << u"IP: 10.0.0.1"_s << u"10.0.0.1"_s;
    // The length of a group does not matter, only its value.
    QTest::newRow("long run of leading zeros") << u"0000000000000000000001.2.3.4"_s << u"1.2.3.4"_s;
    QTest::newRow("three groups") << u"192.168.1"_s << QString();
    QTest::newRow("five groups") << u"1.2.3.4.5"_s << QString();
    QTest::newRow("empty group") << u"1..2.3"_s << QString();
    QTest::newRow("trailing dot") << u"1.2.3.4."_s << QString();
    QTest::newRow("group above 255") << u"10.0.0.256"_s << QString();
    // Too large for a 64-bit integer: the conversion must fail and not wrap round to a number that
    // fits.
    QTest::newRow("group beyond 64 bits") << u"1.2.3.99999999999999999999"_s << QString();
    // No digit and no dot is left of a name, so it is refused here; names get through only under
    // the host mask, as the tables below show.
    QTest::newRow("host name") << u"pc-kitchen"_s << QString();
}

void TestMagicPacket::normalizesIpAddress()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(MagicPacket::normalizeIpAddress(text), expected);
}

void TestMagicPacket::computesBroadcastAddress_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("expected");

    // Each byte is the address OR the inverted mask: 17 | 255 = 255 in the last one, while the
    // bytes under 255 stay.
    QTest::newRow("/24") << u"192.168.1.17"_s << u"255.255.255.0"_s << u"192.168.1.255"_s;
    QTest::newRow("/16") << u"10.1.2.3"_s << u"255.255.0.0"_s << u"10.1.255.255"_s;
    QTest::newRow("zero mask") << u"172.16.5.4"_s << u"0.0.0.0"_s << u"255.255.255.255"_s;
    // The mask is applied byte by byte with no check that its ones are contiguous: 20 and 40
    // become 255, 10 and 30 stay.
    QTest::newRow("non-contiguous mask") << u"10.20.30.40"_s << u"255.0.255.0"_s << u"10.255.30.255"_s;
    QTest::newRow("leading zeros") << u"192.168.001.017"_s << u"255.255.255.000"_s << u"192.168.1.255"_s;
    QTest::newRow("host mask passes a name") << u"pc-kitchen"_s << u"255.255.255.255"_s << u"pc-kitchen"_s;
    QTest::newRow("host mask checks nothing")
        << u" 10.0.0.999 "_s << u"255.255.255.255"_s << u" 10.0.0.999 "_s;
    // The blank in front makes the mask differ from the exact text, so the address is parsed after
    // all. A name fails there, and the result is the general broadcast address.
    QTest::newRow("host mask only when exact")
        << u"pc-kitchen"_s << u" 255.255.255.255"_s << u"255.255.255.255"_s;
    // Input that cannot be used does not give an error or a null string here, but 255.255.255.255.
    QTest::newRow("invalid mask") << u"192.168.1.17"_s << u"255.255.255"_s << u"255.255.255.255"_s;
    QTest::newRow("invalid address") << u"192.168.1"_s << u"255.255.255.0"_s << u"255.255.255.255"_s;
}

void TestMagicPacket::computesBroadcastAddress()
{
    QFETCH(QString, address);
    QFETCH(QString, mask);
    QFETCH(QString, expected);
    QCOMPARE(MagicPacket::broadcastAddressOf(address, mask), expected);
}

void TestMagicPacket::settersStoreNormalisedValues_data()
{
    QTest::addColumn<QString>("mask"); // null: the mask is never written
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("storedMask");
    QTest::addColumn<QString>("storedAddress");

    // Without a mask the address is still checked and normalised, and the mask stays empty.
    QTest::newRow("address normalised while mask empty")
        << QString() << u" 192.168.001.017 "_s << QString() << u"192.168.1.17"_s;
    QTest::newRow("both normalised") << u"255.255.255.000"_s << u"10.001.2.3"_s << u"255.255.255.0"_s
                                     << u"10.1.2.3"_s;
    QTest::newRow("name kept under host mask")
        << u"255.255.255.255"_s << u"pc-kitchen"_s << u"255.255.255.255"_s << u"pc-kitchen"_s;
    // The address setter looks at the stored, normalised mask, not at what was written.
    QTest::newRow("host mask written with blanks")
        << u" 255.255.255.255 "_s << u" pc-kitchen"_s << u"255.255.255.255"_s << u" pc-kitchen"_s;
}

void TestMagicPacket::settersStoreNormalisedValues()
{
    QFETCH(QString, mask);
    QFETCH(QString, address);
    QFETCH(QString, storedMask);
    QFETCH(QString, storedAddress);

    MagicPacket packet;
    packet.setNICAddress(u"00-11-22-aa-bb-cc"_s);
    // The mask has to come before the address, because the address setter decides by the stored
    // mask whether a name is allowed.
    if (!mask.isNull())
        packet.setIPSubnetMask(mask);
    packet.setIPSubnetAddress(address);

    QCOMPARE(packet.nicAddress(), u"001122AABBCC"_s);
    QCOMPARE(packet.ipSubnetMask(), storedMask);
    QCOMPARE(packet.ipSubnetAddress(), storedAddress);
}

// Tells the rejection test which setter and getter a row is about.
enum class Property
{
    Nic,
    Mask,
    Address
};

void TestMagicPacket::settersRejectInvalidValues_data()
{
    QTest::addColumn<Property>("property");
    QTest::addColumn<QString>("mask"); // written before the address, null for none
    QTest::addColumn<QString>("valid");
    QTest::addColumn<QString>("invalid");
    // Number, source and description are compared exactly, as a caller may tell the errors apart
    // by them.
    QTest::addColumn<qint32>("number");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("description");

    const QString badAddress = u"Invalid IP Subnet Address"_s;
    QTest::newRow("NIC with 11 digits")
        << Property::Nic << QString() << u"00:11:22:aa:bb:cc"_s << u"00:11:22:aa:bb:c"_s
        << qint32(-2147219503) << u"CMagicPacket.NicAddress(Let)"_s << u"Invalid Nic Address"_s;
    // As a signed number 0x800407D3 is -2147219501, so the three setters have neighbouring but
    // different numbers.
    QTest::newRow("mask with three groups")
        << Property::Mask << QString() << u"255.255.0.0"_s << u"255.255.255"_s << qint32(0x800407D3u)
        << u"CMagicPacket.IPSubnetMask(LET)"_s << badAddress;
    QTest::newRow("name while mask empty")
        << Property::Address << QString() << u"10.0.0.1"_s << u"pc-kitchen"_s << qint32(-2147219502)
        << u"CMagicPacket.IPSubnetAddress(LET)"_s << badAddress;
    // The same name that the host mask lets through is refused under any narrower check.
    QTest::newRow("name under subnet mask")
        << Property::Address << u"255.255.255.0"_s << u"10.0.0.1"_s << u"pc-kitchen"_s << qint32(-2147219502)
        << u"CMagicPacket.IPSubnetAddress(LET)"_s << badAddress;
    // The host mask takes any name, but not an empty one.
    QTest::newRow("empty address under host mask")
        << Property::Address << u"255.255.255.255"_s << u"pc-kitchen"_s << QString() << qint32(-2147219502)
        << u"CMagicPacket.IPSubnetAddress(LET)"_s << badAddress;
}

void TestMagicPacket::settersRejectInvalidValues()
{
    QFETCH(Property, property);
    QFETCH(QString, mask);
    QFETCH(QString, valid);
    QFETCH(QString, invalid);
    QFETCH(qint32, number);
    QFETCH(QString, source);
    QFETCH(QString, description);

    MagicPacket packet;
    if (!mask.isNull())
        packet.setIPSubnetMask(mask);
    // set and stored pick the setter and getter of the row's property, so one test body serves all
    // three.
    const auto set = [&](const QString& value) {
        switch (property) {
        case Property::Nic:
            return packet.setNICAddress(value);
        case Property::Mask:
            return packet.setIPSubnetMask(value);
        case Property::Address:
            return packet.setIPSubnetAddress(value);
        }
    };
    const auto stored = [&] {
        switch (property) {
        case Property::Nic:
            return packet.nicAddress();
        case Property::Mask:
            return packet.ipSubnetMask();
        case Property::Address:
            return packet.ipSubnetAddress();
        }
        // Not reached with the three values above; it gives the lambda a result on every path.
        return QString();
    };

    set(valid);
    // Without a stored value first, the check for an empty one at the end would pass even if the
    // setter cleared nothing.
    QVERIFY(!stored().isEmpty());

    const std::optional<ZuvoError> error = errorOf([&] { set(invalid); });
    QVERIFY(error);
    QCOMPARE(error->number(), number);
    QCOMPARE(error->source(), source);
    QCOMPARE(error->description(), description);
    // The earlier valid value must not survive the rejected write.
    QCOMPARE(stored(), QString());
}

void TestMagicPacket::rejectsMissingSocket()
{
    MagicPacket packet;
    // A null socket is refused by the setter at once. Never calling the setter is a different
    // case: wakeUp() then records the failure.
    const std::optional<ZuvoError> error = errorOf([&] { packet.setWinsockControl(nullptr); });
    QVERIFY(error);
    QCOMPARE(error->number(), qint32(-2147219499));
    QCOMPARE(error->source(), u"CMagicPacket.WinsockControl(LET)"_s);
    QCOMPARE(error->description(),
             u"An attempt was made to set the WinsockControl property to an uninitialized control"_s);
}

void TestMagicPacket::sendsTwoIdenticalPackets_data()
{
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("address");
    // Whether the test binds the socket itself; if not, MagicPacket has to do so for the send.
    QTest::addColumn<bool>("callerBinds");

    QTest::newRow("unbound socket, host mask") << u"255.255.255.255"_s << u"127.0.0.1"_s << false;
    QTest::newRow("socket bound to 127.0.0.1") << u"255.255.255.255"_s << u"127.0.0.1"_s << true;
    // 127.0.0.0/31 has 127.0.0.1 as its broadcast address: the subnet computation on a real send.
    QTest::newRow("subnet broadcast on loopback") << u"255.255.255.254"_s << u"127.0.0.0"_s << false;
    // Only the exact host mask allows a name, which is then resolved for the send.
    QTest::newRow("host name resolved") << u"255.255.255.255"_s << u"localhost"_s << false;
}

void TestMagicPacket::sendsTwoIdenticalPackets()
{
    QFETCH(QString, mask);
    QFETCH(QString, address);
    QFETCH(bool, callerBinds);

    QUdpSocket sender;
    if (callerBinds)
        QVERIFY(sender.bind(Loopback, 0));
    // 0 for an unbound socket; used below only when the test did the binding.
    const quint16 callerPort = sender.localPort();

    MagicPacket packet;
    packet.setWinsockControl(&sender);
    packet.setNICAddress(u"00:11:22:aa:bb:cc"_s);
    packet.setIPSubnetMask(mask);
    packet.setIPSubnetAddress(address);
    packet.setDestinationPort(m_receiver.localPort());

    // The second round shows that a send leaves the packet and the socket fit for another.
    for (int i = 0; i < 2; ++i) {
        packet.wakeUp();
        QVERIFY2(packet.lastSendSucceeded(), qPrintable(packet.lastSendError()));
    }

    for (int i = 0; i < 2; ++i) {
        // Both datagrams may have arrived already. waitForReadyRead() waits for a new arrival and
        // could run into its timeout, so the queue is looked at first.
        QVERIFY(m_receiver.hasPendingDatagrams() || m_receiver.waitForReadyRead(5000));
        const QNetworkDatagram datagram = m_receiver.receiveDatagram();
        QCOMPARE(datagram.data(), expectedPacket());
        // A matching port shows that the packet left by the caller's socket and not by another
        // one.
        if (callerBinds)
            QCOMPARE(datagram.senderPort(), int(callerPort));
    }
    // One wakeUp() sends one datagram, so two calls leave nothing over.
    QVERIFY(!m_receiver.hasPendingDatagrams());

    // The caller's binding survives the sends; a binding made for the send does not.
    if (callerBinds) {
        QCOMPARE(sender.state(), QAbstractSocket::BoundState);
        QCOMPARE(sender.localPort(), callerPort);
    } else {
        QCOMPARE(sender.state(), QAbstractSocket::UnconnectedState);
    }
}

void TestMagicPacket::enablesBroadcastOnCallersSocket()
{
    QUdpSocket sender;
    QVERIFY(sender.bind(Loopback, 0));
    // The flag is switched off by hand and read back, so that finding it on at the end can only be
    // the work of MagicPacket. Without it, sending to a broadcast address is refused by the
    // system.
    const int off = 0;
    QCOMPARE(::setsockopt(static_cast<NativeSocket>(sender.socketDescriptor()), SOL_SOCKET, SO_BROADCAST,
                          reinterpret_cast<const char*>(&off), sizeof off),
             0);
    QCOMPARE(broadcastFlag(sender.socketDescriptor()), 0);

    MagicPacket packet;
    packet.setWinsockControl(&sender);
    packet.setNICAddress(u"001122AABBCC"_s);
    packet.setIPSubnetMask(u"255.255.255.255"_s);
    packet.setIPSubnetAddress(u"127.0.0.1"_s);
    packet.setDestinationPort(m_receiver.localPort());
    packet.wakeUp();

    QVERIFY2(packet.lastSendSucceeded(), qPrintable(packet.lastSendError()));
    QVERIFY(broadcastFlag(sender.socketDescriptor()) != 0);
}

// The one thing that is wrong in a row of the failing test; everything else is set up to work.
enum class Fault
{
    UnresolvableName,
    PortOutOfRange,
    NoSocket,
    NoNic
};

void TestMagicPacket::failedWakeIsRecordedNotThrown_data()
{
    QTest::addColumn<Fault>("fault");

    QTest::newRow("unresolvable name") << Fault::UnresolvableName;
    // With the receiver on port 50000 this gives 50000 + 65536 = 115536, whose low 16 bits are
    // 50000 again. A port cut short would thus be noticed.
    QTest::newRow("port out of range") << Fault::PortOutOfRange;
    QTest::newRow("no socket") << Fault::NoSocket;
    QTest::newRow("no NIC address") << Fault::NoNic;
}

void TestMagicPacket::failedWakeIsRecordedNotThrown()
{
    QFETCH(Fault, fault);

    QUdpSocket sender;
    // Everything else points at the receiver, so a send that should not happen would arrive there.
    MagicPacket packet;
    if (fault != Fault::NoSocket)
        packet.setWinsockControl(&sender);
    if (fault != Fault::NoNic)
        packet.setNICAddress(u"00:11:22:33:44:55"_s);
    // The exact host mask makes the address setter accept the long name, so the failure comes in
    // wakeUp() and not earlier.
    packet.setIPSubnetMask(u"255.255.255.255"_s);
    // A label longer than 63 characters is refused before any query leaves the machine.
    packet.setIPSubnetAddress(fault == Fault::UnresolvableName ? QString(64, u'a') + u".invalid"_s
                                                               : u"127.0.0.1"_s);
    // Cut to 16 bits this port would be the receiver's.
    packet.setDestinationPort(m_receiver.localPort() + (fault == Fault::PortOutOfRange ? 65536 : 0));

    // The setters throw, but a failed wake is reported through lastSendSucceeded() and
    // lastSendError().
    QVERIFY_THROWS_NO_EXCEPTION(packet.wakeUp());
    QVERIFY(!packet.lastSendSucceeded());
    QVERIFY(!packet.lastSendError().isEmpty());

    // Loopback delivers in order: if the failed wake had sent anything, it would arrive first.
    MagicPacket marker;
    marker.setWinsockControl(&sender);
    // Another address than in the failed wake, so the contents show which of the two packets
    // arrived.
    marker.setNICAddress(u"00:11:22:aa:bb:cc"_s);
    marker.setIPSubnetMask(u"255.255.255.255"_s);
    marker.setIPSubnetAddress(u"127.0.0.1"_s);
    marker.setDestinationPort(m_receiver.localPort());
    marker.wakeUp();
    QVERIFY2(marker.lastSendSucceeded(), qPrintable(marker.lastSendError()));
    QVERIFY(m_receiver.waitForReadyRead(5000));
    // Only the first datagram is read: anything the failed wake had sent would be in front and
    // differ.
    QCOMPARE(m_receiver.receiveDatagram().data(), expectedPacket());
}

// Sockets need an application object but no display, so the version without a GUI is enough.
QTEST_GUILESS_MAIN(TestMagicPacket)
#include "tst_magicpacket.moc"
