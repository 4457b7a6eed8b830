#include "core/addressutils.h"
#include "core/dnslookup.h"
#include "support/testservices.h"

#include <QTest>

#include <sched.h>

namespace {
qint32 fromBytes(quint8 a, quint8 b, quint8 c, quint8 d)
{
    // Each byte is widened to quint32 before the shift. Left as quint8 it would be promoted to a
    // signed int, and 200 << 24 does not fit in one.
    return static_cast<qint32>(quint32(a) | quint32(b) << 8 | quint32(c) << 16 | quint32(d) << 24);
}
} // namespace

class TestAddressUtils : public QObject
{
    Q_OBJECT

    // Name look-ups must never leave the machine: they run in a network
    // namespace of their own, where only loopback names from /etc/hosts resolve.
    bool m_isolated = false;

private slots:
    void recognisesIpv6Addresses_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ipv6");
        QTest::newRow("documentation prefix") << QStringLiteral("2001:db8::11") << true;
        QTest::newRow("loopback") << QStringLiteral("::1") << true;
        QTest::newRow("link-local with scope") << QStringLiteral("fe80::1%eth0") << true;
        QTest::newRow("mapped IPv4") << QStringLiteral("::ffff:192.0.2.1") << true;
        QTest::newRow("eight groups") << QStringLiteral("1:2:3:4:5:6:7:8") << true;
        QTest::newRow("IPv4") << QStringLiteral("192.0.2.1") << false;
        QTest::newRow("a name") << QStringLiteral("nas") << false;
        QTest::newRow("two gaps") << QStringLiteral("1::2::3") << false;
        QTest::newRow("three colons") << QStringLiteral("2001:db8:::1") << false;
        QTest::newRow("group too long") << QStringLiteral("12345::1") << false;
        QTest::newRow("nine groups") << QStringLiteral("1:2:3:4:5:6:7:8:9") << false;
        QTest::newRow("eight groups and a gap") << QStringLiteral("1::2:3:4:5:6:7:8") << false;
        QTest::newRow("leading colon") << QStringLiteral(":1:2:3:4:5:6:7") << false;
        QTest::newRow("empty scope") << QStringLiteral("fe80::1%") << false;
        QTest::newRow("not hexadecimal") << QStringLiteral("g::1") << false;
    }
    void recognisesIpv6Addresses()
    {
        QFETCH(QString, text);
        QFETCH(bool, ipv6);
        QCOMPARE(isIpv6Address(text), ipv6);
    }

    // unshare returns 0 on success and needs privileges that a build machine may not grant. A
    // failure is therefore only remembered, and the tests that need no network still run.
    void initTestCase() { m_isolated = unshare(CLONE_NEWNET) == 0; }

    void addressStringToLong_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint32>("value");
        QTest::newRow("plain") << QStringLiteral("192.168.1.5") << fromBytes(192, 168, 1, 5);
        QTest::newRow("negative when last >= 128")
            << QStringLiteral("10.0.0.200") << fromBytes(10, 0, 0, 200);
        QTest::newRow("blanks around groups") << QStringLiteral(" 10 . 1 .2. 3 ") << fromBytes(10, 1, 2, 3);
        // A group above 255 is not refused here but reduced: 300 - 256 = 44.
        QTest::newRow("modulo 256") << QStringLiteral("300.1.1.1") << fromBytes(44, 1, 1, 1);
        QTest::newRow("three groups") << QStringLiteral("192.168.1") << 0;
        QTest::newRow("five groups") << QStringLiteral("1.2.3.4.5") << 0;
        QTest::newRow("empty group") << QStringLiteral("1..3.4") << 0;
        QTest::newRow("name with three dots") << QStringLiteral("a.b.c.d") << 0;
        // The result is the same 0 that the refused texts above give, so a caller cannot tell this
        // address from a text that is none.
        QTest::newRow("zero address") << QStringLiteral("0.0.0.0") << 0;
    }
    void addressStringToLong()
    {
        QFETCH(QString, text);
        QFETCH(qint32, value);
        TestServices t;
        QCOMPARE(addressToNumber(t.services, text), value);
        QVERIFY(t.prompts.messages.isEmpty()); // a text that is no address is only a 0
    }

    void negativeValue() { QVERIFY(fromBytes(10, 0, 0, 200) < 0); }

    void isValidIp_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("allowLastZero");
        QTest::addColumn<bool>("valid");
        QTest::newRow("host") << QStringLiteral("192.168.1.5") << false << true;
        QTest::newRow("first group 0") << QStringLiteral("0.1.2.3") << false << false;
        QTest::newRow("last 0 without flag") << QStringLiteral("192.168.1.0") << false << false;
        // The flag loosens only the last group, which subnets and masks need.
        QTest::newRow("last 0 with flag") << QStringLiteral("192.168.1.0") << true << true;
        QTest::newRow("three groups") << QStringLiteral("1.2.3") << true << false;
        QTest::newRow("256") << QStringLiteral("1.2.3.256") << false << false;
        QTest::newRow("six characters") << QStringLiteral("1.2.3.") << true << false;
        QTest::newRow("mask") << QStringLiteral("255.255.255.0") << true << true;
        // Only the digits at the start of a group count, so "4x" is read as 4.
        QTest::newRow("leading number read") << QStringLiteral("1.2.3.4x") << false << true;
        // Too large even for 64 bits; it must be refused and not wrap round to a number that looks
        // valid.
        QTest::newRow("huge group") << QStringLiteral("1.2.3.99999999999999999999") << false << false;
    }
    void isValidIp()
    {
        QFETCH(QString, text);
        QFETCH(bool, allowLastZero);
        QFETCH(bool, valid);
        TestServices t;
        QCOMPARE(isValidIpAddress(t.services, text, allowLastZero), valid);
    }

    void subnetAddress_data()
    {
        QTest::addColumn<QString>("ip");
        QTest::addColumn<QString>("mask");
        QTest::addColumn<QString>("subnet");
        QTest::newRow("class C") << QStringLiteral("192.168.1.17") << QStringLiteral("255.255.255.0")
                                 << QStringLiteral("192.168.1.0");
        // The mask cuts through the third group: 200 is 11001000 and 240 is 11110000, which leaves
        // 11000000, or 192.
        QTest::newRow("slash 20") << QStringLiteral("172.16.200.9") << QStringLiteral("255.255.240.0")
                                  << QStringLiteral("172.16.192.0");
        QTest::newRow("invalid mask") << QStringLiteral("192.168.1.17") << QStringLiteral("255.255.255")
                                      << QStringLiteral("255.255.255.255");
        // The address is checked as a host, where a last group of 0 is refused, while the mask may
        // end in 0.
        QTest::newRow("invalid address") << QStringLiteral("192.168.1.0") << QStringLiteral("255.255.255.0")
                                         << QStringLiteral("255.255.255.255");
    }
    void subnetAddress()
    {
        QFETCH(QString, ip);
        QFETCH(QString, mask);
        QFETCH(QString, subnet);
        TestServices t;
        QCOMPARE(subnetAddressOf(t.services, ip, mask), subnet);
    }

    void guessMask_data()
    {
        QTest::addColumn<QString>("ip");
        QTest::addColumn<QString>("mask");
        QTest::newRow("192.168") << QStringLiteral("192.168.7.1") << QStringLiteral("255.255.255.0");
        QTest::newRow("link local") << QStringLiteral("169.254.3.4") << QStringLiteral("255.255.0.0");
        // Only the first group decides: 172.200 lies outside the private range 172.16 to 172.31
        // and still gets its mask.
        QTest::newRow("any 172") << QStringLiteral("172.200.1.1") << QStringLiteral("255.240.0.0");
        QTest::newRow("10") << QStringLiteral("10.9.8.7") << QStringLiteral("255.0.0.0");
        QTest::newRow("100 starts with 10") << QStringLiteral("100.64.0.1") << QStringLiteral("255.0.0.0");
        // An empty text means that there is no guess.
        QTest::newRow("public") << QStringLiteral("8.8.8.8") << QString();
        QTest::newRow("short") << QStringLiteral("192") << QString();
    }
    void guessMask()
    {
        QFETCH(QString, ip);
        QFETCH(QString, mask);
        TestServices t;
        QCOMPARE(guessSubnetMask(t.services, ip), mask);
    }

    void dottedQuad_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("isQuad");
        QTest::newRow("plain") << QStringLiteral("192.168.1.5") << true;
        QTest::newRow("leading zero inside") << QStringLiteral("192.168.01.5") << true;
        // The last group is held to a stricter form than the inner ones: "01" passes inside, "05"
        // at the end does not.
        QTest::newRow("leading zero last") << QStringLiteral("192.168.1.05") << false;
        QTest::newRow("broadcast") << QStringLiteral("255.255.255.255") << false;
        QTest::newRow("three groups") << QStringLiteral("192.168.1") << false;
        QTest::newRow("five groups") << QStringLiteral("1.2.3.4.5") << false;
        QTest::newRow("group too big") << QStringLiteral("1.256.3.4") << false;
        QTest::newRow("name") << QStringLiteral("pc.example.lan.x") << false;
        QTest::newRow("blank in last") << QStringLiteral("1.2.3. 4") << false;
    }
    void dottedQuad()
    {
        QFETCH(QString, text);
        QFETCH(bool, isQuad);
        TestServices t;
        QCOMPARE(isDottedQuad(t.services, text), isQuad);
    }

    void dottedQuadToLong()
    {
        TestServices t;
        QString text = QStringLiteral("10.0.0.200");
        QCOMPARE(dottedQuadToNumber(t.services, text), fromBytes(10, 0, 0, 200));
        // The caller's text must come back unchanged.
        QCOMPARE(text, QStringLiteral("10.0.0.200"));
        QCOMPARE(dottedQuadToNumber(t.services, QStringLiteral("127.0.0.1")), fromBytes(127, 0, 0, 1));
    }

    void reverseLookup_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("result");
        QTest::newRow("known address") << QStringLiteral("127.0.0.1") << QStringLiteral("localhost");
        // This address belongs to a range reserved for documentation, so it has no name. Without a
        // name the look-up returns its input.
        QTest::newRow("no reverse entry") << QStringLiteral("192.0.2.77") << QStringLiteral("192.0.2.77");
        QTest::newRow("a name") << QStringLiteral("pc-kitchen") << QStringLiteral("pc-kitchen");
    }
    void reverseLookup()
    {
        // QSKIP leaves the test at once, before a look-up could reach a real name server.
        if (!m_isolated)
            QSKIP("cannot make a private network namespace (needs root or user namespaces)");
        QFETCH(QString, text);
        QFETCH(QString, result);
        TestServices t;
        QCOMPARE(lookUpName(t.services, text), result);
    }

    void forwardLookup()
    {
        if (!m_isolated)
            QSKIP("cannot make a private network namespace (needs root or user namespaces)");
        TestServices t;
        QString error;
        // The blanks around the name are part of the test; they have to be dropped before
        // resolving.
        QCOMPARE(resolveIpAddress(t.services, QStringLiteral(" localhost "), error),
                 QStringLiteral("127.0.0.1"));
        QVERIFY(error.isEmpty());

        // An empty name stands for this machine. Its address differs between machines, so only the
        // form is checked, and a failure prints what came back.
        const QString local = resolveIpAddress(t.services, QString(), error);
        QVERIFY2(isDottedQuad(t.services, local), qPrintable(local));

        // The ending .invalid is reserved and never resolves. A failure gives an empty address and
        // puts the reason in error.
        QCOMPARE(resolveIpAddress(t.services, QStringLiteral("no-such-host.invalid"), error), QString());
        // The text between this start and the next checked piece is left open, so the test does
        // not depend on a particular error number.
        QVERIFY(error.startsWith(QLatin1String("Windows Sockets error  ")));
        QVERIFY(error.contains(QLatin1String(" has occurred. Unable to successfully get Host Name.")));
        // The log line is the error without the line end that closes it.
        QVERIFY(error.endsWith(QLatin1Char('\n')));
        QVERIFY(t.logged(QStringLiteral("Warning: ") + error.chopped(1)));
    }

    // Has no check of m_isolated, so it also runs where the look-up tests are skipped.
    void dnsStartLogsItsLine()
    {
        TestServices t;
        startDnsLookup(t.services);
        QVERIFY(t.logged(QStringLiteral("DNS lookup started.")));
        QString error;
        QVERIFY(socketsInitialize(t.services, error));
    }
};

QTEST_GUILESS_MAIN(TestAddressUtils)
#include "tst_addressutils.moc"
