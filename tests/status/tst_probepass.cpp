#include "core/hosttable.h"
#include "status/probepass.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {
// State and previous state start out equal, so no change is pending. All hosts share one address,
// which leaves name and MAC to tell them apart.
HostRecord host(const QString& name, const QString& mac, qint32 state = StateOffline)
{
    HostRecord h;
    h.hostName = name;
    h.ipAddress = u"192.0.2.11"_s;
    h.macAddress = mac;
    h.state = state;
    h.previousState = state;
    return h;
}

const PingResult Answered{PingSuccess, 3};
const PingResult Silent{};
// The clock of the pass (steadyClockMs): any time well after its start.
constexpr qint64 Now = 1'000'000'000;
} // namespace

class TestProbePass : public QObject
{
    Q_OBJECT

private slots:
    void transitions_data();
    void transitions();
    void snapshotSkipsTheBlankSlotAndUsesNamesOfDynamicHosts();
    void resultsForChangedSlotsAreDropped();
    void hostsNotProbedKeepTheirState();
    void likelyAnswersComeFirst();
};

void TestProbePass::transitions_data()
{
    QTest::addColumn<qint32>("state");
    QTest::addColumn<qint16>("wait");
    QTest::addColumn<bool>("answered");
    QTest::addColumn<qint32>("timeout"); // ZUVO_TimeOut
    // Seconds on the clock since the wait began; -1: nobody noted its start. Rows without their own
    // figure are a pass 5 s after the last.
    QTest::addColumn<qint32>("sinceStart");
    QTest::addColumn<qint32>("newState");
    QTest::addColumn<qint16>("newWait");
    QTest::addColumn<QString>("newPing");

    // PingTime starts as "7" in every row.
    QTest::newRow("offline host answers")
        << qint32(StateOffline) << qint16(0) << true << 60 << 5 << qint32(StateOnline) << qint16(0) << u"3"_s;
    QTest::newRow("answer keeps the waited seconds") << qint32(StateStarting) << qint16(20) << true << 60
                                                     << 25 << qint32(StateOnline) << qint16(20) << u"3"_s;
    QTest::newRow("shutting down host still answers") << qint32(StateShuttingDown) << qint16(5) << true << 60
                                                      << 10 << qint32(StateOnline) << qint16(5) << u"3"_s;
    QTest::newRow("online host stops answering") << qint32(StateOnline) << qint16(0) << false << 60 << 5
                                                 << qint32(StateOffline) << qint16(0) << u"-1"_s;
    QTest::newRow("offline host stays offline") << qint32(StateOffline) << qint16(0) << false << 60 << 5
                                                << qint32(StateOffline) << qint16(0) << u"-1"_s;
    QTest::newRow("starting host waits on") << qint32(StateStarting) << qint16(50) << false << 60 << 55
                                            << qint32(StateStarting) << qint16(55) << u"7"_s;
    QTest::newRow("wait reaching the time-out ends it") << qint32(StateStarting) << qint16(55) << false << 60
                                                        << 60 << qint32(StateOffline) << qint16(0) << u"7"_s;
    QTest::newRow("shutting down reaches the time-out")
        << qint32(StateShuttingDown) << qint16(58) << false << 60 << 63 << qint32(StateOffline) << qint16(0)
        << u"7"_s;
    QTest::newRow("wait beyond 16 bits ends it") << qint32(StateStarting) << qint16(32765) << false << 100000
                                                 << 32770 << qint32(StateOffline) << qint16(0) << u"7"_s;
    // Passes that take long: one pass 61 s after the wake ends it; counting RefreshTime a pass
    // stretched a 6 s wait to 44.9 s.
    QTest::newRow("slow pass past the time-out") << qint32(StateStarting) << qint16(0) << false << 60 << 61
                                                 << qint32(StateOffline) << qint16(0) << u"7"_s;
    QTest::newRow("quick passes count the clock") << qint32(StateStarting) << qint16(1) << false << 60 << 2
                                                  << qint32(StateStarting) << qint16(2) << u"7"_s;
    QTest::newRow("a wait whose start nobody noted starts now")
        << qint32(StateShuttingDown) << qint16(0) << false << 60 << -1 << qint32(StateShuttingDown)
        << qint16(0) << u"7"_s;
}

void TestProbePass::transitions()
{
    QFETCH(qint32, state);
    QFETCH(qint16, wait);
    QFETCH(bool, answered);
    QFETCH(qint32, timeout);
    QFETCH(qint32, sinceStart);
    QFETCH(qint32, newState);
    QFETCH(qint16, newWait);
    QFETCH(QString, newPing);

    HostRecord h = host(u"pc1"_s, u"m1"_s, state);
    h.previousState = StateOnline;
    h.waitSeconds = wait;
    h.waitStartedMs = sinceStart < 0 ? 0 : Now - qint64(sinceStart) * 1000;
    h.pingTime = u"7"_s;
    applyTransition(h, answered ? Answered : Silent, Now, timeout);
    QCOMPARE(h.previousState, state);
    QCOMPARE(h.state, newState);
    QCOMPARE(h.waitSeconds, newWait);
    QCOMPARE(h.pingTime, newPing);
    if (h.state == StateStarting || h.state == StateShuttingDown)
        QCOMPARE(h.waitStartedMs, sinceStart < 0 ? Now : Now - qint64(sinceStart) * 1000);
    else
        QCOMPARE(h.waitStartedMs, qint64(0)); // a later wait notes its own start
}

void TestProbePass::snapshotSkipsTheBlankSlotAndUsesNamesOfDynamicHosts()
{
    // A new table already has slot 0, but it is blank and yields nothing to probe.
    HostTable empty;
    QVERIFY(takeProbeSnapshot(empty).isEmpty());

    HostTable table;
    table.store(0, host(u"pc1"_s, u"m1"_s));
    table.resize(2);
    // Its IP address is the same as the first host's, so the address list can tell the two apart
    // only if the name is used for this one.
    HostRecord dynamic = host(u"nas.lan"_s, u"m2"_s, StateStarting);
    dynamic.isDynamicHost = true;
    table.store(1, dynamic);

    const ProbeSnapshot snapshot = takeProbeSnapshot(table);
    QCOMPARE(snapshot.size(), 2);
    // From the upper bound down, as the pass has always gone.
    QCOMPARE(snapshot.at(0).hostIndex, 1);
    // The state is copied as well, since a later comparison with the table shows whether the host
    // changed during the pass.
    QCOMPARE(snapshot.at(0).state, qint32(StateStarting));
    QCOMPARE(probeAddresses(snapshot), (QStringList{u"nas.lan"_s, u"192.0.2.11"_s}));
}

void TestProbePass::resultsForChangedSlotsAreDropped()
{
    HostTable table;
    table.store(0, host(u"pc1"_s, u"m1"_s));
    table.resize(3);
    table.store(1, host(u"pc2"_s, u"m2"_s));
    table.store(2, host(u"pc3"_s, u"m3"_s));
    const ProbeSnapshot snapshot = takeProbeSnapshot(table);

    // While the pass ran: pc3 was woken, slot 1 got another host, the table lost nothing yet.
    table[2].state = StateStarting;
    table.store(1, host(u"other"_s, u"m9"_s));
    applyProbeResults(table, snapshot, {Answered, Answered, Answered}, Now, 60);

    QCOMPARE(table.at(2).state, qint32(StateStarting));
    QCOMPARE(table.at(2).previousState, qint32(StateOffline)); // the wake is still to be reported
    QCOMPARE(table.at(1).state, qint32(StateOffline));
    QCOMPARE(table.at(0).state, qint32(StateOnline));
    QCOMPARE(table.indexOfMac(u"M9"_s), 1); // the MAC index survived the writes

    // A table that shrank during the pass takes no result for the slots that went.
    const ProbeSnapshot before = takeProbeSnapshot(table);
    table.resize(1);
    applyProbeResults(table, before, {Silent, Silent, Silent}, Now, 60);
    QCOMPARE(table.size(), 1);
    QCOMPARE(table.at(0).state, qint32(StateOffline));
}

// A host the system refused to send to is not known to be offline: nothing of it changes.
void TestProbePass::hostsNotProbedKeepTheirState()
{
    HostTable table;
    table.store(0, host(u"online"_s, u"m1"_s, StateOnline));
    table.resize(2);
    table.store(1, host(u"starting"_s, u"m2"_s, StateStarting));
    table[0].pingTime = u"4"_s;
    table[1].waitSeconds = 10;
    const HostTable before = table;
    const PingResult notProbed{PingNotProbed, 0};
    applyProbeResults(table, takeProbeSnapshot(table), {notProbed, notProbed}, Now, 60);
    for (qsizetype i = 0; i < 2; ++i) {
        QCOMPARE(table.at(i).state, before.at(i).state);
        QCOMPARE(table.at(i).previousState, before.at(i).previousState);
        QCOMPARE(table.at(i).pingTime, before.at(i).pingTime);
        QCOMPARE(table.at(i).waitSeconds, before.at(i).waitSeconds);
    }
}

void TestProbePass::likelyAnswersComeFirst()
{
    const auto target = [](qint32 index, qint32 state) {
        return ProbeTarget{index,
                           QStringLiteral("02:00:00:00:00:%1").arg(index, 2, 10, QLatin1Char('0')),
                           state,
                           QStringLiteral("192.0.2.%1").arg(index),
                           {}};
    };
    ProbeSnapshot snapshot{target(9, StateOffline), target(8, StateOnline), target(7, StateStarting),
                           target(6, StateOffline), target(5, StateOnline), target(4, StateShuttingDown),
                           target(3, StateOffline)};
    // An entry at .6 (something holds the address); none at the others.
    const NeighbourMacs neighbours{{QStringLiteral("192.0.2.6"), QStringLiteral("02:00:00:00:00:66")}};

    // The woken host (7) comes first as well: its answer ends its wait.
    QCOMPARE(putLikelyAnswersFirst(snapshot, neighbours), qsizetype(4));
    QList<qint32> order;
    for (const ProbeTarget& t : snapshot)
        order.append(t.hostIndex);
    // Both parts keep the table's order.
    QCOMPARE(order, (QList<qint32>{8, 7, 6, 5, 9, 4, 3}));

    ProbeSnapshot silent{target(2, StateOffline), target(1, StateOffline)};
    QCOMPARE(putLikelyAnswersFirst(silent, {}), qsizetype(0));
    QCOMPARE(silent.first().hostIndex, 2);
}

// Runs with a QCoreApplication, so neither a display nor the virtual LAN is needed.
QTEST_GUILESS_MAIN(TestProbePass)
#include "tst_probepass.moc"
