/*
 * Checks that a host which falls silent at its recorded address is found again by its MAC address,
 * and that the record then takes the new address. The first pair of methods feeds findMovedHosts()
 * made-up probe results and neighbour tables, so it needs no network. The second pair plays a real
 * address change on a virtual LAN and lets a StatusMonitor notice it within a tick. There the
 * neighbour table comes from the kernel through confirmedNeighbours(), so the kernel must have
 * learnt the new address before that tick runs.
 */
#include "lan/lantest.h"
#include "scanner/neighbourtable.h"
#include "status/hostfollow.h"
#include "status/monitorfixture.h"

#include <QSignalSpy>

using namespace Qt::StringLiterals;

namespace {
const QString Mac = u"02:00:00:00:00:11"_s;

// Keyed by address and not by MAC, so one card seen at two addresses yields two entries and the
// ambiguity stays visible to the search. Entries that don't confirm presence are left out, as they
// would point to a place the host may have left.
NeighbourMacs confirmedNeighbours()
{
    NeighbourMacs macs;
    for (const NeighbourEntry& entry : readNeighbourTable()) {
        if (entry.confirmsPresence())
            macs.insert(entry.address, entry.macAddress);
    }
    return macs;
}

HostRecord subnetHost(const QString& address, const QString& mask = u"255.255.255.0"_s)
{
    HostRecord host = lanHost(u"pc"_s, address, Mac);
    host.subnetMask = mask;
    return host;
}
} // namespace

// Lets QtTest store these types in data columns and fetch them again. The macro has to stand
// outside any namespace.
Q_DECLARE_METATYPE(HostRecord)
Q_DECLARE_METATYPE(PingResult)

// Hosts followed by their MAC address to the address they hold now.
class TestHostFollow : public QObject
{
    Q_OBJECT

private slots:
    void movedHostsFound_data();
    void movedHostsFound();
    void movedHostTakesItsNewAddress_data();
    void movedHostTakesItsNewAddress();
};

void TestHostFollow::movedHostsFound_data()
{
    QTest::addColumn<HostRecord>("host");
    QTest::addColumn<PingResult>("result");
    QTest::addColumn<NeighbourMacs>("present");
    QTest::addColumn<QString>("movedTo"); // empty: stays

    const PingResult silent;
    const PingResult answered{PingSuccess, 2};
    // The first MAC is written with dashes while the host's record uses colons, so the rows built
    // on this table also show that the separator doesn't matter. The second entry is the other
    // host, at its own address.
    const NeighbourMacs elsewhere{{u"192.0.2.21"_s, u"02-00-00-00-00-11"_s},
                                  {u"192.0.2.12"_s, u"02:00:00:00:00:12"_s}};
    QTest::newRow("found at another address")
        << subnetHost(u"192.0.2.11"_s) << silent << elsewhere << u"192.0.2.21"_s;
    QTest::newRow("answered where it was")
        << subnetHost(u"192.0.2.11"_s) << answered << elsewhere << QString();
    // A host that was not probed isn't known to be silent, so there is no ground to look for it
    // elsewhere.
    QTest::newRow("not probed") << subnetHost(u"192.0.2.11"_s) << PingResult{PingNotProbed, 0} << elsewhere
                                << QString();
    QTest::newRow("MAC not seen") << subnetHost(u"192.0.2.11"_s) << silent
                                  << NeighbourMacs{{u"192.0.2.12"_s, u"02:00:00:00:00:12"_s}} << QString();
    // With this mask the subnet of .11 runs from .0 to .15, so .21 lies outside it.
    QTest::newRow("outside its subnet")
        << subnetHost(u"192.0.2.11"_s, u"255.255.255.240"_s) << silent << elsewhere << QString();
    QTest::newRow("host mask: no subnet to search")
        << subnetHost(u"192.0.2.11"_s, u"255.255.255.255"_s) << silent << elsewhere << QString();
    QTest::newRow("no mask") << subnetHost(u"192.0.2.11"_s, QString()) << silent << elsewhere << QString();
    // A router answering for many addresses with one card says nothing about where the host is.
    QTest::newRow("MAC at two addresses")
        << subnetHost(u"192.0.2.11"_s) << silent
        << NeighbourMacs{{u"192.0.2.21"_s, Mac}, {u"192.0.2.22"_s, Mac}} << QString();
    // The card answered the neighbour query at its own address: it only drops echo requests.
    QTest::newRow("also still at its own address")
        << subnetHost(u"192.0.2.11"_s) << silent
        << NeighbourMacs{{u"192.0.2.11"_s, Mac}, {u"192.0.2.21"_s, Mac}} << QString();
    // Such a host is reached by its name, which leads to the current address without help from its
    // MAC.
    HostRecord dynamic = subnetHost(u"192.0.2.11"_s);
    dynamic.isDynamicHost = true;
    QTest::newRow("probed by name") << dynamic << silent << elsewhere << QString();
}

void TestHostFollow::movedHostsFound()
{
    QFETCH(HostRecord, host);
    QFETCH(PingResult, result);
    QFETCH(NeighbourMacs, present);
    QFETCH(QString, movedTo);
    HostTable hosts;
    hosts.resize(2);
    HostRecord other = lanHost(u"other"_s, u"192.0.2.12"_s, u"02:00:00:00:00:12"_s);
    // The same mask as the host under test. This second host is silent too, but the tables show
    // its MAC at its own address or not at all, so it never adds a move.
    other.subnetMask = host.subnetMask;
    hosts.store(0, other);
    hosts.store(1, host);
    const ProbeSnapshot snapshot = takeProbeSnapshot(hosts); // slot 1 first
    // The results follow the snapshot's order, not the table's: the first belongs to slot 1, the
    // second to slot 0.
    const QList<PingResult> results{result, PingResult{}};

    const QList<HostMove> moves = findMovedHosts(hosts, snapshot, results, present);
    QCOMPARE(moves.size(), movedTo.isEmpty() ? 0 : 1);
    if (movedTo.isEmpty())
        return;
    // target is the position in the snapshot and hostIndex the slot in the table. The two differ
    // here, so mixing them up would be noticed.
    QCOMPARE(moves.first().target, qsizetype(0));
    QCOMPARE(moves.first().hostIndex, 1);
    QCOMPARE(moves.first().from, host.ipAddress);
    QCOMPARE(moves.first().to, movedTo);

    // A slot that no longer holds the snapshot's host is left alone.
    HostRecord replaced = host;
    // The slot now holds a host with another MAC, so the move found a moment ago must not be
    // applied to it.
    replaced.macAddress = u"02:00:00:00:00:77"_s;
    hosts.store(1, replaced);
    QVERIFY(findMovedHosts(hosts, snapshot, results, present).isEmpty());
}

void TestHostFollow::movedHostTakesItsNewAddress_data()
{
    QTest::addColumn<bool>("follow");
    QTest::addColumn<bool>("worker");
    QTest::newRow("followed, on the worker thread") << true << true;
    QTest::newRow("followed, on the calling thread") << true << false;
    QTest::newRow("setting off") << false << false;
}

void TestHostFollow::movedHostTakesItsNewAddress()
{
    ZUVO_REQUIRE_LAN();
    QFETCH(bool, follow);
    QFETCH(bool, worker);
    VirtualLan lan;
    LanHost* pc = lan.addHost(u"192.0.2.11"_s);
    LanHost* neighbour = lan.addHost(u"192.0.2.12"_s);
    QVERIFY2(pc && neighbour, qPrintable(lan.error()));
    MonitorFixture f;
    f.settings.followHostsByMac = follow;
    f.settings.useMultiThreading = worker;
    f.settings.pingTimeout = 300;
    qsizetype saves = 0;
    // The fourth hook supplies the real neighbour table, and the fifth counts saves and reports
    // success.
    f.monitor.setHooks({{}, {}, {}, confirmedNeighbours, [&saves] {
                            ++saves;
                            return true;
                        }});
    HostRecord moving = lanHost(u"pc"_s, pc->address, pc->macAddress.toUpper());
    moving.subnetMask = u"255.255.255.0"_s;
    HostRecord staying = lanHost(u"neighbour"_s, neighbour->address, neighbour->macAddress);
    staying.subnetMask = u"255.255.255.0"_s;
    f.setHosts({moving, staying});
    // The first tick must see the host Online at its old address, so that what follows is a change
    // and not a first sighting.
    f.tick();
    QCOMPARE(f.host(0).state, qint32(StateOnline));
    f.monitor.refreshStatus(false);

    // A new lease; the scan of the subnet (here one echo request) finds the card at its new address.
    QVERIFY(lan.changeAddress(*pc, u"192.0.2.21"_s));
    // The kernel's entry for the old address would take up to a minute to fail on its own.
    QVERIFY(VirtualLan::run({u"ip"_s, u"neigh"_s, u"del"_s, u"192.0.2.11"_s, u"dev"_s, u"br0"_s}));
    // Sending to the new address makes the kernel resolve it, which puts the card's MAC into the
    // neighbour table under 192.0.2.21.
    EchoProber scan(f.t.services);
    QVERIFY(scan.probeAll({pc->address}, 1000).value(0).answered());
    // Attached only now, so notifications from the first tick don't count.
    QSignalSpy notified(&f.monitor, &StatusMonitor::notificationRequested);

    f.tick();
    const QString logged = u"pc (MAC "_s + moving.macAddress + u") has moved from 192.0.2.11 to 192.0.2.21"_s;
    // With the setting off the record keeps its address, and since nobody answers there any more
    // the host goes Offline.
    if (!follow) {
        QCOMPARE(f.host(0).ipAddress, u"192.0.2.11"_s);
        QCOMPARE(f.host(0).state, qint32(StateOffline));
        QCOMPARE(saves, qsizetype(0));
        QCOMPARE(notified.count(), 0);
        return;
    }
    // The tick that finds the move changes the record; the Online state is compared only after the
    // next tick, which probes the new address.
    QCOMPARE(f.host(0).ipAddress, u"192.0.2.21"_s);
    QCOMPARE(f.host(1).ipAddress, neighbour->address);
    QCOMPARE(f.linesStartingWith(logged), qsizetype(1));
    QCOMPARE(saves, qsizetype(1));
    QCOMPARE(notified.count(), 1);
    QVERIFY(notified.first().at(1).toString().startsWith(logged));

    // Found there: Online at the new address, and no second move, save or notification.
    f.tick();
    QCOMPARE(f.host(0).state, qint32(StateOnline));
    QCOMPARE(f.host(0).ipAddress, u"192.0.2.21"_s);
    QCOMPARE(saves, qsizetype(1));
    QCOMPARE(notified.count(), 1);
}

ZUVO_LAN_TEST_MAIN(TestHostFollow)
#include "tst_hostfollow.moc"
