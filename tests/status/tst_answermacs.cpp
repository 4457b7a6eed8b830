/*
 * Checks that an answer to a ping does not count for a host when the neighbour table shows another
 * MAC at its address. The first test calls checkAnswerMacs with made-up results and neighbours.
 * The other two put a device on a virtual LAN and let a StatusMonitor probe it, once in a full
 * refresh and once through probeHost, with systemNeighbours hooked in as the source of MACs. The
 * address is the same for the right and the wrong host record, so only the MAC can tell them
 * apart.
 */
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

ZUVO_LAN_TEST_MAIN(TestAnswerMacs)
#include "tst_answermacs.moc"
