#include "lan/lantest.h"
#include "scanner/neighbourtable.h"
#include "status/monitorfixture.h"

#include <memory>

using namespace Qt::StringLiterals;

namespace {
NeighbourMacs systemNeighbours()
{
    NeighbourMacs macs;
    // Entries that are not complete are left out, so their address looks like one without an
    // entry, where an answer still counts.
    for (const NeighbourEntry& entry : readNeighbourTable()) {
        if (entry.complete())
            macs.insert(entry.address, entry.macAddress);
    }
    return macs;
}

PingResult answer()
{
    return {PingSuccess, 3};
}
} // namespace

// Answers count only when they come from the host's own MAC address.
class TestAnswerMacs : public QObject
{
    Q_OBJECT

private slots:
    void answersAreCheckedAgainstTheMac_data();
    void answersAreCheckedAgainstTheMac();
    void takenOverAddressShowsOffline();
    void singleProbeChecksTheMac();
    void checkIsSkippedForRoutersAndOptOuts_data();
    void checkIsSkippedForRoutersAndOptOuts();
    void proxyArpShowsOnlineNotMacChecked();
};

void TestAnswerMacs::answersAreCheckedAgainstTheMac_data()
{
    QTest::addColumn<QString>("hostMac");
    QTest::addColumn<QString>("neighbourMac"); // empty: no entry at the address
    QTest::addColumn<bool>("answered");
    QTest::addColumn<bool>("counts");
    QTest::newRow("own MAC") << u"02:00:00:00:00:11"_s << u"02:00:00:00:00:11"_s << true << true;
    // Separators and case do not matter: 02-00-00-0a-bc-11 equals 02:00:00:0A:BC:11.
    QTest::newRow("own MAC in another notation")
        << u"02-00-00-0a-bc-11"_s << u"02:00:00:0A:BC:11"_s << true << true;
    QTest::newRow("another MAC") << u"02:00:00:00:00:11"_s << u"02:00:00:00:00:99"_s << true << false;
    // Without an entry there is nothing to contradict the answer, so a host behind a router can
    // still be online.
    QTest::newRow("no entry (routed, or a name)") << u"02:00:00:00:00:11"_s << QString() << true << true;
    QTest::newRow("no answer stays none")
        << u"02:00:00:00:00:11"_s << u"02:00:00:00:00:99"_s << false << false;
}

void TestAnswerMacs::answersAreCheckedAgainstTheMac()
{
    QFETCH(QString, hostMac);
    QFETCH(QString, neighbourMac);
    QFETCH(bool, answered);
    QFETCH(bool, counts);
    const ProbeSnapshot snapshot{{0, hostMac, StateOnline, u"192.0.2.11"_s, {}}};
    // The table always holds an unrelated address, so the row without an entry is a missing
    // address and not an empty table.
    NeighbourMacs neighbours{{u"192.0.2.12"_s, u"02:00:00:00:00:12"_s}};
    if (!neighbourMac.isEmpty())
        neighbours.insert(u"192.0.2.11"_s, neighbourMac);
    QList<PingResult> results{answered ? answer() : PingResult{}};
    checkAnswerMacs(snapshot, results, neighbours);
    QCOMPARE(results.at(0).answered(), counts);
    // The other MAC is recorded only when it cost the host its answer; a host that did not answer
    // gets none.
    QCOMPARE(results.at(0).foreignMac, answered && !counts ? neighbourMac : QString());
}

void TestAnswerMacs::takenOverAddressShowsOffline()
{
    ZUVO_REQUIRE_LAN();
    VirtualLan lan;
    LanHost* device = lan.addHost(u"192.0.2.11"_s);
    QVERIFY2(device, qPrintable(lan.error()));
    MonitorFixture f;
    f.monitor.setHooks({{}, {}, systemNeighbours});
    // Dashes and capitals, so the refresh also has to match the MAC across notations.
    QString ownMac = device->macAddress.toUpper();
    ownMac.replace(u':', u'-');
    // The host that had the address before, and the device that holds it now.
    f.setHosts({lanHost(u"old"_s, device->address, u"02:00:00:00:00:99"_s),
                lanHost(u"device"_s, device->address, ownMac)});
    // Both hosts start as online, so the first one has to change and the second has to stay.
    for (qsizetype i = 0; i < 2; ++i) {
        HostRecord host = f.host(i);
        host.state = StateOnline;
        host.previousState = StateOnline;
        f.inventory.hostTable.store(i, host);
    }

    f.monitor.refreshStatusThread();
    f.monitor.refreshStatus(false);
    QCOMPARE(f.host(0).state, qint32(StateOffline));
    QCOMPARE(f.host(0).foreignMac, device->macAddress.toUpper());
    QVERIFY2(
        f.host(0).tooltipText.contains(u"Answered by another device: MAC "_s + device->macAddress.toUpper()),
        qPrintable(f.host(0).tooltipText));
    QCOMPARE(f.host(1).state, qint32(StateOnline));
    QVERIFY(f.host(1).foreignMac.isEmpty());
    const QString logged = u"old (192.0.2.11): the answer came from MAC "_s + device->macAddress.toUpper();
    // The line may or may not begin with "Warning: ". One line cannot start both ways, so the sum
    // counts it once in either form.
    QCOMPARE(f.linesStartingWith(u"Warning: "_s + logged) + f.linesStartingWith(logged), qsizetype(1));

    // The next pass finds the same device: no second log line.
    f.monitor.refreshStatusThread();
    QCOMPARE(f.host(0).state, qint32(StateOffline));
    // Still one in total, counted over both passes.
    QCOMPARE(f.linesStartingWith(u"Warning: "_s + logged) + f.linesStartingWith(logged), qsizetype(1));
}

void TestAnswerMacs::singleProbeChecksTheMac()
{
    ZUVO_REQUIRE_LAN();
    VirtualLan lan;
    LanHost* device = lan.addHost(u"192.0.2.11"_s);
    QVERIFY2(device, qPrintable(lan.error()));
    MonitorFixture f;
    f.monitor.setHooks({{}, {}, systemNeighbours});
    const HostRecord old = lanHost(u"old"_s, device->address, u"02:00:00:00:00:99"_s);
    const HostRecord own = lanHost(u"device"_s, device->address, device->macAddress);

    const StatusMonitor::HostProbe taken = f.monitor.probeHost(old);
    // The device does answer at this address, yet the probe must report the host as offline and
    // give no round-trip time.
    QVERIFY(!taken.online);
    QCOMPARE(taken.roundTripMs, -1);
    // Lower-cased first, because the MAC may be reported in capitals while the device's own is in
    // small letters.
    QCOMPARE(taken.foreignMac.toLower(), device->macAddress);
    QCOMPARE(f.linesStartingWith(u"Warning: old (192.0.2.11): the answer came from MAC "_s) +
                 f.linesStartingWith(u"old (192.0.2.11): the answer came from MAC "_s),
             qsizetype(1));

    // Same address and same device as above, now with the matching MAC, so the answer counts.
    const StatusMonitor::HostProbe answered = f.monitor.probeHost(own);
    QVERIFY(answered.online);
    QVERIFY(answered.foreignMac.isEmpty());
}

void TestAnswerMacs::checkIsSkippedForRoutersAndOptOuts_data()
{
    QTest::addColumn<QString>("neighbourMac"); // at the host's address, 192.0.2.11
    QTest::addColumn<QString>("otherMac");     // at 192.0.2.12
    QTest::addColumn<bool>("skip");            // the host's opt-out
    QTest::addColumn<bool>("checked");
    QTest::addColumn<QString>("routerMac");
    const QString own = u"02:00:00:00:00:11"_s;
    QTest::newRow("own MAC: checked") << own << u"02:00:00:00:00:12"_s << false << true << QString();
    // Proxy ARP or a bridge with a MAC of its own answers for several addresses: not another device.
    QTest::newRow("a MAC at several addresses")
        << u"02:00:5e:00:00:fe"_s << u"02:00:5e:00:00:fe"_s << false << false << u"02:00:5E:00:00:FE"_s;
    QTest::newRow("opted out") << u"02:00:00:00:00:99"_s << u"02:00:00:00:00:12"_s << true << false
                               << QString();
}

void TestAnswerMacs::checkIsSkippedForRoutersAndOptOuts()
{
    QFETCH(QString, neighbourMac);
    QFETCH(QString, otherMac);
    QFETCH(bool, skip);
    const ProbeSnapshot snapshot{{0, u"02:00:00:00:00:11"_s, StateOnline, u"192.0.2.11"_s, {}, skip}};
    QList<PingResult> results{answer()};
    checkAnswerMacs(snapshot, results, {{u"192.0.2.11"_s, neighbourMac}, {u"192.0.2.12"_s, otherMac}});
    QVERIFY(results.at(0).answered());
    QVERIFY(results.at(0).foreignMac.isEmpty());
    QTEST(results.at(0).macChecked, "checked");
    QTEST(results.at(0).routerMac, "routerMac");
}

// A router at 192.0.2.254 answers ARP for 192.0.2.40 (proxy ARP for a host behind it): the
// neighbour table shows the router's MAC at both addresses. The host showed Offline, and the log said
// its address belonged to another device.
void TestAnswerMacs::proxyArpShowsOnlineNotMacChecked()
{
    ZUVO_REQUIRE_LAN();
    VirtualLan lan;
    LanHost* router = lan.addHost(u"192.0.2.254"_s);
    QVERIFY2(router, qPrintable(lan.error()));
    // The address answers from inside the router, as the host behind it would through it.
    QVERIFY(lan.runInHost(*router, {u"ip"_s, u"addr"_s, u"add"_s, u"192.0.2.40/32"_s, u"dev"_s, u"lo"_s}));
    MonitorFixture f;
    f.monitor.setHooks({{}, {}, systemNeighbours});
    f.setHosts({lanHost(u"gateway"_s, router->address, router->macAddress),
                lanHost(u"behind"_s, u"192.0.2.40"_s, u"02:00:00:00:00:40"_s)});
    f.monitor.refreshStatusThread(); // the kernel learns both entries
    f.monitor.refreshStatusThread();
    f.monitor.refreshStatus(false);
    QCOMPARE(f.host(1).state, qint32(StateOnline));
    QVERIFY(f.host(1).foreignMac.isEmpty());
    QVERIFY(!f.host(1).macChecked);
    QCOMPARE(f.host(1).routerMac, router->macAddress.toUpper());
    QVERIFY2(
        f.host(1).tooltipText.contains(u"Not MAC-checked (routed: MAC "_s + router->macAddress.toUpper()),
        qPrintable(f.host(1).tooltipText));
    QVERIFY(f.host(0).macChecked);
    QCOMPARE(f.linesStartingWith(u"Warning: behind"_s), qsizetype(0));
    QCOMPARE(f.linesStartingWith(u"behind (192.0.2.40): the answer came through MAC "_s) +
                 f.linesStartingWith(u"Information: behind (192.0.2.40): the answer came through MAC "_s),
             qsizetype(1));

    // Turned off for the host: nothing is checked, nothing logged.
    HostRecord optedOut = f.host(1);
    optedOut.skipMacCheck = true;
    f.inventory.hostTable.store(1, optedOut);
    f.monitor.refreshStatusThread();
    QCOMPARE(f.host(1).state, qint32(StateOnline));
    QVERIFY(f.host(1).routerMac.isEmpty());
}

ZUVO_LAN_TEST_MAIN(TestAnswerMacs)
#include "tst_answermacs.moc"
