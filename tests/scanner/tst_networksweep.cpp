/*
 * Runs NetworkSweep against a virtual LAN whose hosts behave in chosen ways, and reads the results
 * from signal spies. A LAN test builds its hosts, hands the sweep the local interface, attaches
 * the spies, and only then calls start() and waits for finished. collect() turns the recorded
 * hostFound signals into a list, and findHost() picks one host from it by address. Some tests
 * change link states or neighbour entries to get late, failed or stale answers; the last one
 * compares timing values without any LAN.
 */
#include "lan/lantest.h"
#include "scanner/lanhosts.h"
#include "scanner/localinterface.h"
#include "scanner/networksweep.h"
#include "support/testservices.h"

#include <QSignalSpy>

// Lets HostKind travel in a QVariant, which the test data column and QFETCH need.
Q_DECLARE_METATYPE(HostKind)

// Sweeps of the virtual LAN (192.0.2.0/24): which kinds of host are found,
// with which MAC and name, and what an unreachable address does to a sweep.
class TestNetworkSweep : public QObject
{
    Q_OBJECT

private slots:
    void hostKinds_data();
    void hostKinds();
    void ownAddressGetsItsCardsMac();
    void unreachableAddressDoesNotEndScan();
    void lateAnswerStillReported();
    void silentHostsFoundInEveryScan();
    void commandLineSettlesAsWindow();

private:
    // An upper limit, not a delay: wait() returns as soon as the signal comes, and gives false
    // only when the time has run out.
    static constexpr int WaitMs = 10000;
};

namespace {
// The dot at the end belongs to the prefix: "192.0.2." followed by 11 makes 192.0.2.11.
const QString Prefix = QStringLiteral("192.0.2.");

// Returns the first match, or null when the address was not reported. The pointer leads into the
// given list, so a caller that reads the host must keep the list in a variable; with a temporary
// list only the test for null is allowed, and only within the same expression.
const FoundHost* findHost(const QList<FoundHost>& found, const QString& address)
{
    for (const FoundHost& host : found) {
        if (host.address == address)
            return &host;
    }
    return nullptr;
}

// Each recorded signal is a list of arguments, and the host is the first one. The spy is not
// emptied, so a later call returns the earlier hosts again together with any new ones.
QList<FoundHost> collect(QSignalSpy& spy)
{
    QList<FoundHost> found;
    for (const QList<QVariant>& signal : std::as_const(spy))
        found.append(signal.at(0).value<FoundHost>());
    return found;
}
} // namespace

// Being found is not the same as answering: the host that drops UDP is expected in the list
// through its neighbour entry, while the listener with a different answer is expected to be absent
// although it is up.
void TestNetworkSweep::hostKinds_data()
{
    QTest::addColumn<HostKind>("kind");
    QTest::addColumn<bool>("named");
    QTest::addColumn<bool>("found");
    QTest::newRow("no listener, named") << HostKind::NoListener << true << true;
    QTest::newRow("no listener, no name") << HostKind::NoListener << false << true;
    QTest::newRow("echo listener") << HostKind::EchoListener << true << true;
    QTest::newRow("listener answering something else") << HostKind::OtherAnswer << true << false;
    QTest::newRow("drops UDP, found by its neighbour entry") << HostKind::DropsUdp << true << true;
    QTest::newRow("floods its echo") << HostKind::FloodsEcho << true << true;
    QTest::newRow("link down") << HostKind::LinkDown << true << false;
}

void TestNetworkSweep::hostKinds()
{
    QFETCH(HostKind, kind);
    QFETCH(bool, named);
    QFETCH(bool, found);
    ZUVO_REQUIRE_LAN();
    VirtualLan lan;
    // A plain neighbour beside the host under test, so that the LAN's bridge always has a live port.
    LanHost* other = lan.addHost(QStringLiteral("192.0.2.11"));
    LanHost* host = lan.addHost(QStringLiteral("192.0.2.23"));
    QVERIFY2(other && host, qPrintable(lan.error()));
    QVERIFY2(makeKind(lan, *host, kind), qPrintable(lan.error()));
    // The tested host gets a name only in the rows that ask for one. The neighbour has its name in
    // every row.
    QList<std::pair<QString, QString>> names{{QStringLiteral("other.lan"), other->address}};
    if (named)
        names.append({QStringLiteral("pc.lan"), host->address});
    QVERIFY(LanSandbox::setHostsEntries(names));

    TestServices t;
    NetworkSweep sweep(t.services);
    sweep.setLocalInterface(findLocalInterface());
    // The spies must be attached before start(), as they record only what is emitted after that.
    QSignalSpy hosts(&sweep, &NetworkSweep::hostFound);
    QSignalSpy finished(&sweep, &NetworkSweep::finished);
    QSignalSpy stopped(&sweep, &NetworkSweep::stopped);
    sweep.start(Prefix, 7);
    QVERIFY(finished.wait(WaitMs));
    // A sweep can end with finished or with stopped; no kind of host may cause the second.
    QCOMPARE(stopped.size(), 0);

    const QList<FoundHost> list = collect(hosts);
    // The plain neighbour is the control: if it is missing too, the trouble lies with the LAN or
    // the sweep as a whole and not with the kind under test.
    const FoundHost* plain = findHost(list, other->address);
    QVERIFY(plain);
    QCOMPARE(plain->name, QStringLiteral("other.lan"));
    QCOMPARE(plain->macAddress, other->macAddress.toUpper());

    const FoundHost* result = findHost(list, host->address);
    // Some rows expect no result, so presence is compared first and the fields are read only when
    // there is a host.
    QCOMPARE(result != nullptr, found);
    if (result) {
        QCOMPARE(result->macAddress, host->macAddress.toUpper());
        // Without a hosts entry the address takes the place of the name, here 192.0.2.23.
        QCOMPARE(result->name, named ? QStringLiteral("pc.lan") : host->address);
    }
    // Nothing else is on the LAN but this machine itself.
    for (const FoundHost& h : list)
        QVERIFY2(h.address == other->address || h.address == host->address ||
                     h.address == VirtualLan::BridgeAddress,
                 qPrintable(h.address));
    // Holds for every row: neither a silent host nor one whose link is down may leave this warning
    // in the log.
    QVERIFY(!t.logged(QStringLiteral("Warning: Could not get a MAC address.")));
}

void TestNetworkSweep::ownAddressGetsItsCardsMac()
{
    ZUVO_REQUIRE_LAN();
    VirtualLan lan;
    QVERIFY2(lan.addHost(QStringLiteral("192.0.2.11")), qPrintable(lan.error()));
    const LocalInterface card = findLocalInterface();
    QCOMPARE(card.address, VirtualLan::BridgeAddress);
    QString link;
    QVERIFY(VirtualLan::run({QStringLiteral("ip"), QStringLiteral("-o"), QStringLiteral("link"),
                             QStringLiteral("show"), QStringLiteral("br0")},
                            &link));
    // The ip tool prints MAC addresses in lower case, so the card's MAC is lowered before the
    // search.
    QVERIFY2(link.contains(card.macAddress.toLower()), qPrintable(link));

    TestServices t;
    NetworkSweep sweep(t.services);
    sweep.setLocalInterface(card);
    QSignalSpy hosts(&sweep, &NetworkSweep::hostFound);
    QSignalSpy finished(&sweep, &NetworkSweep::finished);
    sweep.start(Prefix, 7);
    QVERIFY(finished.wait(WaitMs));
    const QList<FoundHost> list = collect(hosts);
    const FoundHost* own = findHost(list, card.address);
    QVERIFY(own);
    // The expected value is the MAC handed in with setLocalInterface(), compared without toUpper()
    // because the sweep should report it just as the card gives it.
    QCOMPARE(own->macAddress, card.macAddress);
}

void TestNetworkSweep::unreachableAddressDoesNotEndScan()
{
    ZUVO_REQUIRE_LAN();
    VirtualLan lan;
    LanHost* up = lan.addHost(QStringLiteral("192.0.2.11"));
    LanHost* gone = lan.addHost(QStringLiteral("192.0.2.12"));
    QVERIFY2(up && gone, qPrintable(lan.error()));
    // The link goes down only after both hosts were set up, so the address belongs to the LAN but
    // nobody answers for it.
    QVERIFY(lan.setLinkUp(*gone, false));

    TestServices t;
    NetworkSweep sweep(t.services);
    sweep.setLocalInterface(findLocalInterface());
    QSignalSpy hosts(&sweep, &NetworkSweep::hostFound);
    QSignalSpy finished(&sweep, &NetworkSweep::finished);
    QSignalSpy stopped(&sweep, &NetworkSweep::stopped);
    sweep.start(Prefix, 7);
    QVERIFY(finished.wait(WaitMs));
    // The failed ARP requests come back as "host unreachable" about 3 s later, while the sockets are open.
    QTest::qWait(4000);
    // A second sweep meets the failed neighbour entries at once, on sending.
    hosts.clear();
    // The hosts spy was emptied, so the checks below see only this sweep. The finished spy was
    // not, which is why it must count 2.
    sweep.start(Prefix, 7);
    QVERIFY(finished.wait(WaitMs));
    QCOMPARE(finished.size(), 2);
    QCOMPARE(stopped.size(), 0);
    QVERIFY(findHost(collect(hosts), up->address));
    QVERIFY(!findHost(collect(hosts), gone->address));
    // The log covers both sweeps and the wait between them, so an error at any of these moments
    // would show up here.
    for (const QString& line : std::as_const(t.lines))
        QVERIFY2(!line.contains(QStringLiteral("Scan error")), qPrintable(line));
}

void TestNetworkSweep::lateAnswerStillReported()
{
    ZUVO_REQUIRE_LAN();
    VirtualLan lan;
    LanHost* other = lan.addHost(QStringLiteral("192.0.2.11"));
    LanHost* late = lan.addHost(QStringLiteral("192.0.2.12"));
    QVERIFY2(other && late, qPrintable(lan.error()));
    QVERIFY(lan.setLinkUp(*late, false));

    TestServices t;
    NetworkSweep sweep(t.services);
    sweep.setLocalInterface(findLocalInterface());
    QSignalSpy hosts(&sweep, &NetworkSweep::hostFound);
    QSignalSpy finished(&sweep, &NetworkSweep::finished);
    sweep.start(Prefix, 7);
    QVERIFY(finished.wait(WaitMs));
    // The host must be absent now, or finding it below would not prove that a late answer was
    // reported.
    QVERIFY(!findHost(collect(hosts), late->address));
    // Plugged in now: the kernel's next ARP request is answered, the datagram it held goes out, and the
    // port-unreachable answer arrives after the sweep has finished.
    QVERIFY(lan.setLinkUp(*late, true));
    // Each try collects the spy again, so a hostFound emitted after finished is noticed. The sweep
    // object has to stay alive until then.
    QTRY_VERIFY_WITH_TIMEOUT(findHost(collect(hosts), late->address), WaitMs);
    const QList<FoundHost> list = collect(hosts);
    QCOMPARE(findHost(list, late->address)->macAddress, late->macAddress.toUpper());
}

void TestNetworkSweep::silentHostsFoundInEveryScan()
{
    ZUVO_REQUIRE_LAN();
    VirtualLan lan;
    LanHost* plain = lan.addHost(QStringLiteral("192.0.2.11"));
    LanHost* silent = lan.addHost(QStringLiteral("192.0.2.12"));
    LanHost* flood = lan.addHost(QStringLiteral("192.0.2.13"));
    QVERIFY2(plain && silent && flood, qPrintable(lan.error()));
    QVERIFY2(makeKind(lan, *silent, HostKind::DropsUdp), qPrintable(lan.error()));
    QVERIFY2(makeKind(lan, *flood, HostKind::FloodsEcho), qPrintable(lan.error()));
    QVERIFY(shortenRecheckDelay());

    TestServices t;
    NetworkSweep sweep(t.services);
    sweep.setLocalInterface(findLocalInterface());
    // One sweep object is started ten times, and the even rounds, five in all, begin with aged
    // entries. A single missing host in any round fails the test, since a host found only
    // sometimes is the case of interest.
    for (int round = 1; round <= 10; ++round) {
        // Back to back, the hosts' entries are sometimes fresh from the scan before and sometimes
        // stale (the reachable time ran out between two scans); every other round has them stale.
        if (round % 2 == 0)
            QVERIFY(ageNeighbours({plain, silent, flood}));
        // Made anew in each round, so a host found in an earlier round cannot hide that it is
        // missing in this one.
        QSignalSpy hosts(&sweep, &NetworkSweep::hostFound);
        QSignalSpy finished(&sweep, &NetworkSweep::finished);
        sweep.start(Prefix, 7);
        QVERIFY(finished.wait(WaitMs));
        const QList<FoundHost> list = collect(hosts);
        for (const LanHost* host : {plain, silent, flood}) {
            const FoundHost* found = findHost(list, host->address);
            QVERIFY2(found, qPrintable(QStringLiteral("round %1: %2 missing").arg(round).arg(host->address)));
            QCOMPARE(found->macAddress, host->macAddress.toUpper());
        }
    }
}

void TestNetworkSweep::commandLineSettlesAsWindow()
{
    // `zuvo --scan` closes its sockets with the list, so it has no late checks; its list is ready
    // when the window's is, not later.
    const NetworkSweep::Timing window;
    // Both timings must agree in the two values that decide when the list is ready; only the late
    // checks are gone.
    const NetworkSweep::Timing commandLine = NetworkSweep::Timing::withoutLateChecks();
    QCOMPARE(commandLine.settleMs, window.settleMs);
    QCOMPARE(commandLine.recheckLimitMs, window.recheckLimitMs);
    QVERIFY(commandLine.lateChecksMs.isEmpty());
}

ZUVO_LAN_TEST_MAIN(TestNetworkSweep)
#include "tst_networksweep.moc"
