/*
 * Checks how echo requests are sent and how answers find their way back to the right host, on a
 * virtual LAN with one host that answers and one that stays mute. initTestCase builds that LAN and
 * its hosts-file names once, and the tests then reach the hosts by literal address or by name.
 * Tests make their own EchoProber and read its results by position in the address list they
 * passed. socketChoice also changes a kernel setting, which cleanup sets back to "1 0" after each
 * test row.
 */
#include "lan/lantest.h"
#include "status/echochannel.h"
#include "status/echoprober.h"
#include "support/testservices.h"

#include <QFile>

#include <linux/capability.h>
#include <memory>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {
constexpr qint32 TimeoutMs = 200;

// The range is the lowest and highest group ID that may open an ICMP datagram socket. "1 0" is an
// empty range, because its start lies above its end, so no group qualifies; "0 0" admits group 0
// alone.
bool setPingGroupRange(const QByteArray& range)
{
    QFile file(u"/proc/sys/net/ipv4/ping_group_range"_s);
    return file.open(QIODevice::WriteOnly) && file.write(range) == range.size();
}

// Capabilities belong to threads on Linux: this one thread loses the right to raw sockets.
bool dropRawSocketRight()
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    // Version 3 of the interface spreads 64 capability bits over two 32-bit words, so the kernel
    // reads and writes an array here, not a single struct.
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    // A pid of 0 in the header means the calling thread. Reading its current sets first lets the
    // later write take away one right and keep the others as they were.
    if (::syscall(SYS_capget, &header, data) != 0)
        return false;
    // CAP_NET_RAW is number 13, so this is bit 13 of word 13 / 32 = 0.
    const quint32 bit = 1u << (CAP_NET_RAW % 32);
    // The effective set is what the kernel checks when a raw socket is opened. The bit must leave
    // the permitted set too: otherwise the thread could raise it again.
    data[CAP_NET_RAW / 32].effective &= ~bit;
    data[CAP_NET_RAW / 32].permitted &= ~bit;
    data[CAP_NET_RAW / 32].inheritable &= ~bit;
    return ::syscall(SYS_capset, &header, data) == 0;
}
} // namespace

class TestEchoProbe : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void ping_data();
    void ping();
    void passMatchesRepliesToTheirHosts();
    void answeringHostsAmongThousandsOfSilentAddresses();
    void socketChoice_data();
    void socketChoice();

private:
    // Kept for the whole run, because the tests name its hosts by address and don't create them
    // again.
    std::unique_ptr<VirtualLan> m_lan;
};

void TestEchoProbe::initTestCase()
{
    ZUVO_REQUIRE_LAN();
    m_lan = std::make_unique<VirtualLan>();
    LanHost* answering = m_lan->addHost(u"192.0.2.11"_s);
    LanHost* silent = m_lan->addHost(u"192.0.2.12"_s);
    QVERIFY2(answering && silent, qPrintable(m_lan->error()));
    QVERIFY(m_lan->setAnswersEcho(*silent, false));
    QVERIFY(LanSandbox::setHostsEntries({{u"pc1.lan"_s, answering->address},
                                         {u"pc.one.two.lan"_s, answering->address},
                                         {u"quiet.lan"_s, silent->address},
                                         {u"zero.lan"_s, u"0.0.0.0"_s}}));
}

void TestEchoProbe::cleanup()
{
    // Runs after each data row, so a row that opened the range to "0 0" can't decide which socket
    // the next row gets. The check keeps a run without the sandbox from writing to the setting.
    if (LanSandbox::active())
        setPingGroupRange("1 0");
}

void TestEchoProbe::ping_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<qint32>("status");

    QTest::newRow("answering host") << u"192.0.2.11"_s << PingSuccess;
    QTest::newRow("host ignoring echo requests") << u"192.0.2.12"_s << PingGeneralFailure;
    QTest::newRow("no host at the address") << u"192.0.2.99"_s << PingGeneralFailure;
    QTest::newRow("broadcast address") << u"192.0.2.255"_s << PingGeneralFailure;
    QTest::newRow("name") << u"pc1.lan"_s << PingSuccess;
    QTest::newRow("name with three dots") << u"pc.one.two.lan"_s << PingSuccess;
    QTest::newRow("unresolvable name") << u"nobody.lan"_s << PingGeneralFailure;
    QTest::newRow("empty address is this computer") << QString() << PingSuccess;
    QTest::newRow("loopback") << u"127.0.0.1"_s << PingSuccess;
    // Linux answers 0.0.0.0 itself; it stands for "no address" in a hosts file.
    QTest::newRow("unspecified address") << u"0.0.0.0"_s << PingGeneralFailure;
    QTest::newRow("name of the unspecified address") << u"zero.lan"_s << PingGeneralFailure;
}

void TestEchoProbe::ping()
{
    ZUVO_REQUIRE_LAN();
    QFETCH(QString, address);
    QFETCH(qint32, status);

    TestServices t;
    EchoProber prober(t.services);
    // No round trip can be negative, so finding -7 afterwards proves that ping() left the variable
    // alone.
    qint32 roundTrip = -7;
    QCOMPARE(prober.ping(address, roundTrip, TimeoutMs), status);
    if (status == PingSuccess)
        QVERIFY2(roundTrip >= 0 && roundTrip <= TimeoutMs, qPrintable(QString::number(roundTrip)));
    else
        QCOMPARE(roundTrip, -7); // written only for an answer
    // A host that does not answer is a state, not an error to show.
    QVERIFY(t.prompts.messages.isEmpty());
}

void TestEchoProbe::passMatchesRepliesToTheirHosts()
{
    ZUVO_REQUIRE_LAN();
    TestServices t;
    EchoProber prober(t.services);
    const QStringList addresses{u"192.0.2.11"_s, u"192.0.2.99"_s, u"pc1.lan"_s,  u"192.0.2.12"_s,
                                u"192.0.2.11"_s, u"127.0.0.1"_s,  u"quiet.lan"_s};
    const QList<PingResult> results = prober.probeAll(addresses, TimeoutMs);
    QList<qint32> statuses;
    for (const PingResult& result : results)
        statuses.append(result.status);
    const qint32 ok = PingSuccess;
    const qint32 failed = PingGeneralFailure;
    QCOMPARE(statuses, (QList<qint32>{ok, failed, ok, failed, ok, ok, failed}));
    // The name's answer is its address's answer: pc1.lan is 192.0.2.11.
    QVERIFY(results.at(2).roundTripMs >= 0 && results.at(2).roundTripMs <= TimeoutMs);
}

// More silent on-link addresses than the kernel can resolve at once: sends are refused (ENOBUFS)
// until earlier resolutions fail. Hosts after them must still be probed, and be found.
void TestEchoProbe::answeringHostsAmongThousandsOfSilentAddresses()
{
    ZUVO_REQUIRE_LAN();
    QString error;
    // Nobody answers on this /15, but it is on the bridge's link: every address needs resolving.
    QVERIFY2(VirtualLan::run({u"ip"_s, u"route"_s, u"replace"_s, u"10.8.0.0/15"_s, u"dev"_s, u"br0"_s},
                             nullptr, &error),
             qPrintable(error));
    QStringList addresses;
    for (int i = 0; i < 3000; ++i) {
        addresses.append(u"10.8.%1.%2"_s.arg(i / 250).arg(i % 250 + 1));
        // Puts an answering host behind 1501 silent ones; two more answering entries follow at the
        // very end, for 3003 addresses in total.
        if (i == 1500)
            addresses.append(u"192.0.2.11"_s);
    }
    addresses.append(u"127.0.0.1"_s);
    addresses.append(u"192.0.2.11"_s);

    TestServices t;
    EchoProber prober(t.services);
    const QList<PingResult> results = prober.probeAll(addresses, TimeoutMs);
    QCOMPARE(results.size(), addresses.size());
    for (qsizetype i = 0; i < addresses.size(); ++i) {
        const bool answers = !addresses.at(i).startsWith(u"10.8."_s);
        QVERIFY2(results.at(i).answered() == answers, qPrintable(addresses.at(i)));
        // Every host was probed: none is left without a result.
        QVERIFY2(results.at(i).probed(), qPrintable(addresses.at(i)));
    }
    // The route sits on the LAN that the other tests share, so it is taken out again.
    VirtualLan::run({u"ip"_s, u"route"_s, u"del"_s, u"10.8.0.0/15"_s});
}

void TestEchoProbe::socketChoice_data()
{
    QTest::addColumn<QByteArray>("pingGroupRange");
    QTest::addColumn<bool>("rawAllowed");
    QTest::addColumn<int>("kind"); // -1: none opens

    QTest::newRow("raw socket where the sysctl forbids datagrams")
        << QByteArray("1 0") << true << int(EchoChannel::Kind::Raw);
    QTest::newRow("datagram socket preferred")
        << QByteArray("0 0") << true << int(EchoChannel::Kind::Datagram);
    QTest::newRow("datagram socket without raw rights")
        << QByteArray("0 0") << false << int(EchoChannel::Kind::Datagram);
    QTest::newRow("neither") << QByteArray("1 0") << false << -1;
}

void TestEchoProbe::socketChoice()
{
    ZUVO_REQUIRE_LAN();
    QFETCH(QByteArray, pingGroupRange);
    QFETCH(bool, rawAllowed);
    QFETCH(int, kind);
    // Must come before the thread starts, since the kernel consults the range when a datagram
    // socket is opened.
    QVERIFY(setPingGroupRange(pingGroupRange));

    TestServices t;
    EchoProber prober(t.services);
    int openedKind = -1;
    QString why;
    QList<qint32> statuses;
    // Starts as true so that rows which keep the raw right pass the check after the join.
    bool dropped = true;
    // A thread can't regain a capability it has dropped from its permitted set, so the loss is
    // confined to a thread that ends with the row. The lambda only fills local variables: QtTest's
    // checks return from the function they stand in, so they wait until join() has made these
    // values visible here.
    std::thread probing([&] {
        if (!rawAllowed)
            dropped = dropRawSocketRight();
        if (const auto channel = EchoChannel::open(why))
            openedKind = int(channel->kind());
        // Two passes through the same prober show whether a failure is reported again the second
        // time.
        for (int pass = 0; pass < 2; ++pass)
            statuses.append(prober.probeAll({u"192.0.2.11"_s}, TimeoutMs).value(0).status);
    });
    probing.join();
    QVERIFY(dropped);

    QCOMPARE(openedKind, kind);
    const qint32 expected = kind < 0 ? PingGeneralFailure : PingSuccess;
    QCOMPARE(statuses, (QList<qint32>{expected, expected}));
    // Guards the logged lines while they are filtered.
    QMutexLocker lock(&t.linesMutex);
    const QStringList errors = t.lines.filter(u"Error: No ICMP echo request can be sent"_s);
    if (kind >= 0) {
        QVERIFY(errors.isEmpty());
        return;
    }
    // Said once, not on every pass, with the reason and both ways to fix it.
    QCOMPARE(errors.size(), 1);
    QCOMPARE(u"Error: "_s + why, errors.first());
    QVERIFY2(why.contains(u"every host will show Offline"_s), qPrintable(why));
    QVERIFY(why.contains(u"net.ipv4.ping_group_range"_s));
    QVERIFY(why.contains(u"setcap cap_net_raw+ep "_s + QCoreApplication::applicationFilePath()));
}

ZUVO_LAN_TEST_MAIN(TestEchoProbe)
#include "tst_echoprobe.moc"
