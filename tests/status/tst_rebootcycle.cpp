#include "lan/lantest.h"
#include "status/monitorfixture.h"
#include "status/rebootcycle.h"

#include <QSignalSpy>

#include <memory>

using namespace Qt::StringLiterals;

using Phase = RebootCycle::Phase;

// The restart cycle on the real status cycle: a host of the virtual LAN leaves
// the LAN when its shutdown arrives and comes back when it is woken.
class TestRebootCycle : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void cycle_data();
    void cycle();
    void timeOutsLeaveRoomForTheStatusCycle_data();
    void timeOutsLeaveRoomForTheStatusCycle();

private:
    std::unique_ptr<VirtualLan> m_lan;
    LanHost* m_pc1 = nullptr;
};

void TestRebootCycle::initTestCase()
{
    ZUVO_REQUIRE_LAN();
    m_lan = std::make_unique<VirtualLan>();
    m_pc1 = m_lan->addHost(u"192.0.2.11"_s);
    QVERIFY2(m_pc1, qPrintable(m_lan->error()));
}

void TestRebootCycle::init()
{
    ZUVO_REQUIRE_LAN();
    QVERIFY(m_lan->setLinkUp(*m_pc1, true));
    // A link just plugged in may lose the first address query; every row starts with the host answering.
    TestServices t;
    EchoProber prober(t.services);
    QTRY_VERIFY(prober.probeAll({m_pc1->address}, 200).value(0).answered());
}

void TestRebootCycle::cycle_data()
{
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<bool>("goesDown");
    QTest::addColumn<bool>("comesBack");
    QTest::addColumn<QList<Phase>>("phases");
    QTest::addColumn<qint32>("wakes");
    QTest::addColumn<QString>("failure");
    // The wake time-out of the settings: 1 s makes the status cycle call a silent host Offline after one
    // pass; with an hour the cycle must see for itself that the host went away.
    QTest::addColumn<qint32>("wakeTimeOut");
    QTest::newRow("restarted") << true << true << true
                               << QList<Phase>{Phase::ShuttingDown, Phase::Offline, Phase::Starting,
                                               Phase::Online}
                               << 1 << QString() << 1;
    QTest::newRow("never offline") << true << false << true
                                   << QList<Phase>{Phase::ShuttingDown, Phase::Failed} << 0
                                   << u"Restart of pc1 failed: the host did not go offline"_s << 1;
    QTest::newRow("never back") << true << true << false
                                << QList<Phase>{Phase::ShuttingDown, Phase::Offline, Phase::Starting,
                                                Phase::Failed}
                                << 1 << u"Restart of pc1 failed: the host did not come back online"_s << 1;
    // The plug-in's refusal is shown by the shutdown itself: only a log line here. Shutting down is
    // shown while the plug-in works.
    QTest::newRow("shutdown refused")
        << false << true << true << QList<Phase>{Phase::ShuttingDown, Phase::Failed} << 0
        << u"Restart of pc1 failed: the host did not accept the shutdown"_s << 1;
    QTest::newRow("restarted, wake time-out of an hour")
        << true << true << true
        << QList<Phase>{Phase::ShuttingDown, Phase::Offline, Phase::Starting, Phase::Online} << 1 << QString()
        << 3600;
}

void TestRebootCycle::cycle()
{
    QFETCH(bool, accepted);
    QFETCH(bool, goesDown);
    QFETCH(bool, comesBack);
    QFETCH(QList<Phase>, phases);
    QFETCH(qint32, wakes);
    QFETCH(QString, failure);
    QFETCH(qint32, wakeTimeOut);

    MonitorFixture f;
    f.settings.useMultiThreading = false;
    f.settings.zuvoTimeout = wakeTimeOut;
    // A host just plugged in back may need its address resolved first; on a busy machine that can
    // take longer than the default 100 ms, and one missed answer makes it Offline.
    f.settings.pingTimeout = 1000;
    f.settings.refreshTime = 1000;
    f.setHosts({lanHost(u"pc1"_s, m_pc1->address, m_pc1->macAddress)});
    f.monitor.runStartupRefresh();
    f.monitor.setStartupComplete(true);
    QCOMPARE(f.host(0).state, qint32(StateOnline));

    qint32 wakesSent = 0;
    RebootCycle::Steps steps;
    steps.shutDown = [&](qint32 index, const std::function<void(bool)>& done) {
        // What the plug-in's "ok" does to the table; the host goes down if it can.
        if (!accepted)
            return done(false);
        f.inventory.hostTable[index].state = StateShuttingDown;
        f.inventory.hostTable[index].waitSeconds = 0;
        done(!goesDown || m_lan->setLinkUp(*m_pc1, false));
    };
    steps.wake = [&](qint32 index) {
        ++wakesSent;
        f.inventory.hostTable[index].state = StateStarting;
        f.inventory.hostTable[index].waitSeconds = 0;
        return !comesBack || m_lan->setLinkUp(*m_pc1, true);
    };
    // A step that fails waits only as long as the test must; a step that succeeds never runs out.
    RebootCycle::TimeOuts timeOuts;
    timeOuts.offlineMs = goesDown ? 24 * 3600 * 1000 : 0;
    timeOuts.onlineMs = comesBack ? 24 * 3600 * 1000 : 0;
    RebootCycle cycle(f.t.services, f.inventory, f.monitor, steps, timeOuts);
    QList<Phase> seen;
    connect(&cycle, &RebootCycle::phaseChanged, this, [&](qint32 index, Phase phase) {
        QCOMPARE(index, 0);
        seen.append(phase);
    });
    QSignalSpy finished(&cycle, &RebootCycle::finished);

    QCOMPARE(cycle.start(0), accepted);
    // The passes drive the cycle; a host that comes back may stay silent for a pass or two.
    for (int pass = 0; pass < 30 && finished.isEmpty(); ++pass) {
        f.tick();
        QCoreApplication::processEvents();
    }
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.first().first().toBool(), failure.isEmpty());
    QCOMPARE(seen, phases);
    QCOMPARE(cycle.phase(), phases.last());
    QCOMPARE(wakesSent, wakes);
    if (failure.isEmpty()) {
        QCOMPARE(f.host(0).state, qint32(StateOnline));
        QVERIFY(f.t.prompts.messages.isEmpty());
    } else {
        QCOMPARE(f.t.prompts.messages.size(), accepted ? 1 : 0);
        if (accepted)
            QVERIFY(f.t.prompts.messages.first().text.startsWith(failure));
        QCOMPARE(f.t.lines.filter(failure).size(), 1); // the log line, behind its prefix
    }
}

void TestRebootCycle::timeOutsLeaveRoomForTheStatusCycle_data()
{
    QTest::addColumn<qint32>("wakeTimeOut");
    QTest::addColumn<qint32>("offlineMs");
    QTest::addColumn<qint32>("onlineMs");
    QTest::newRow("default 60 s") << 60 << 180000 << 180000;
    QTest::newRow("none") << 0 << 180000 << 180000;
    QTest::newRow("negative") << -5 << 180000 << 180000;
    QTest::newRow("300 s") << 300 << 360000 << 660000;
}

// A host stays Shutting down for the wake time-out before it is Offline: the wait for Offline
// must be longer, or a long wake time-out would fail every restart.
void TestRebootCycle::timeOutsLeaveRoomForTheStatusCycle()
{
    QFETCH(qint32, wakeTimeOut);
    QFETCH(qint32, offlineMs);
    QFETCH(qint32, onlineMs);
    const RebootCycle::TimeOuts timeOuts = RebootCycle::timeOutsFor(wakeTimeOut);
    QCOMPARE(timeOuts.offlineMs, offlineMs);
    QCOMPARE(timeOuts.onlineMs, onlineMs);
}

ZUVO_LAN_TEST_MAIN(TestRebootCycle)
#include "tst_rebootcycle.moc"
