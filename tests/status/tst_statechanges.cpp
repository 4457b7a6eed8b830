#include "core/steadyclock.h"
#include "lan/lantest.h"
#include "status/monitorfixture.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>

using namespace Qt::StringLiterals;

namespace {
const QString Absent = u"192.0.2.99"_s; // no host there: requests go unanswered

// A file that cannot be opened gives an empty list, so a test can poll the path before the script
// has created it. SkipEmptyParts drops the empty piece behind the last newline.
QStringList fileLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}
} // namespace

class TestStateChanges : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void wokenHostReportsTwoChanges_data();
    void wokenHostReportsTwoChanges();
    void silentHostWaitsUntilTheTimeOut_data();
    void silentHostWaitsUntilTheTimeOut();
    void dynamicHostIsFollowedThroughItsName();
    void startupHoldsBackCommandsAndNotifications();

private:
    std::unique_ptr<VirtualLan> m_lan;
    // Null until initTestCase() has run, so the tests and init() need ZUVO_REQUIRE_LAN() to pass
    // first.
    LanHost* m_pc1 = nullptr;
};

void TestStateChanges::initTestCase()
{
    ZUVO_REQUIRE_LAN();
    m_lan = std::make_unique<VirtualLan>();
    m_pc1 = m_lan->addHost(u"192.0.2.11"_s);
    QVERIFY2(m_pc1, qPrintable(m_lan->error()));
}

// One test leaves the host silent and another leaves it at 192.0.2.21. Both settings are put back
// here, so a test does not depend on which one ran before it.
void TestStateChanges::init()
{
    ZUVO_REQUIRE_LAN();
    QVERIFY(m_lan->setAnswersEcho(*m_pc1, true));
    QVERIFY(m_lan->changeAddress(*m_pc1, u"192.0.2.11"_s));
}

void TestStateChanges::wokenHostReportsTwoChanges_data()
{
    QTest::addColumn<bool>("worker");
    QTest::newRow("worker") << true;
    QTest::newRow("no worker") << false;
}

// Follows one wake from Offline through Starting to Online and expects two reports, although the
// host already answers at the first probe after the wake. Both the log and a recording script must
// show the step in between.
void TestStateChanges::wokenHostReportsTwoChanges()
{
    QFETCH(bool, worker);
    QTemporaryDir dir;
    const QString script = dir.filePath(u"record"_s);
    const QString calls = dir.filePath(u"calls"_s);
    QFile file(script);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // One line per call: the arguments after the output file, each followed by "|".
    file.write("#!/bin/sh\nout=$1; shift\nline=$(printf '%s|' \"$@\")\necho \"$line\" >> \"$out\"\n");
    // Closing writes out the buffered text, so the script is complete before the monitor runs it.
    file.close();
    QVERIFY(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner));

    MonitorFixture f;
    f.settings.useMultiThreading = worker;
    f.settings.runEventOnStateChange = true;
    // The placeholders arrive in the script as host name, new state, old state, IP address and MAC
    // address, which is the order the expected lines are built in.
    f.settings.eventOnStateChange = script + u" "_s + calls + u" %1 %2 %3 %4 %5"_s;
    f.setHosts({lanHost(u"pc1"_s, m_pc1->address, m_pc1->macAddress)});
    QVERIFY(m_lan->setAnswersEcho(*m_pc1, false)); // still asleep
    // The host is silent during this refresh, so it starts out Offline with nothing to report.
    // Commands are held back until setStartupComplete(true), so that call has to come before the
    // first tick.
    f.monitor.runStartupRefresh();
    f.monitor.setStartupComplete(true);
    QCOMPARE(f.host(0).state, qint32(StateOffline));

    // What a wake does, and the host comes up.
    f.inventory.hostTable[0].state = StateStarting;
    // The table is changed by hand, as a wake would do it. The wait restarts at zero because the
    // time-out is measured with this counter.
    f.inventory.hostTable[0].waitSeconds = 0;
    QVERIFY(m_lan->setAnswersEcho(*m_pc1, true));

    const QString tail = u"|192.0.2.11|"_s + m_pc1->macAddress + u"|"_s;
    // The display pass logs Offline to Starting, and the probe pass after it finds the host
    // answering. The table therefore says Online while the last report still says Starting.
    f.tick();
    QCOMPARE(f.linesStartingWith(u"The state of host pc1(192.0.2.11) changed from Offline to Starting."_s),
             1);
    QCOMPARE(f.host(0).state, qint32(StateOnline));
    // The script runs as a process of its own, so its output is polled for instead of being read
    // once.
    QTRY_COMPARE(fileLines(calls), QStringList{u"pc1|Starting|Offline"_s + tail});

    // Only now does a display pass see the Online found by the previous tick.
    f.tick();
    QCOMPARE(f.linesStartingWith(u"The state of host pc1(192.0.2.11) changed from Starting to Online."_s), 1);
    QTRY_COMPARE(fileLines(calls),
                 (QStringList{u"pc1|Starting|Offline"_s + tail, u"pc1|Online|Starting"_s + tail}));
    // Rules out an extra line, such as a direct change from Offline to Online.
    QCOMPARE(f.linesStartingWith(u"The state of host"_s), 2);
}

void TestStateChanges::silentHostWaitsUntilTheTimeOut_data()
{
    QTest::addColumn<qint32>("refreshTime");
    QTest::addColumn<QList<qint32>>("waits");     // WaitSeconds after each tick, -1: Offline
    QTest::addColumn<QStringList>("statusTexts"); // StatusText after each tick

    const QString waiting = u"Waiting since %1 seconds for pc9 to appear."_s;
    // The text is written before the probe adds to the wait, so it lags one step behind: the first
    // tick shows 0 and leaves 5, the second shows 5 and leaves 10. The third shows 10, then
    // reaches the limit of 15 and sets Offline, which the fourth tick displays.
    QTest::newRow("5 s steps up to 15 s")
        << 5000 << QList<qint32>{5, 10, -1, -1}
        << QStringList{waiting.arg(0), waiting.arg(5), waiting.arg(10), u"pc9 is offline."_s};
    // The timer never runs faster than once a second, and the wait counts the time that passed.
    QTest::newRow("500 ms is raised to 1 s steps")
        << 500 << QList<qint32>{1, 2, 3, 4}
        << QStringList{waiting.arg(0), waiting.arg(1), waiting.arg(2), waiting.arg(3)};
}

void TestStateChanges::silentHostWaitsUntilTheTimeOut()
{
    QFETCH(qint32, refreshTime);
    QFETCH(QList<qint32>, waits);
    QFETCH(QStringList, statusTexts);

    MonitorFixture f;
    f.settings.refreshTime = refreshTime;
    f.settings.zuvoTimeout = 15;
    HostRecord woken = lanHost(u"pc9"_s, Absent, u"00:00:5e:00:53:99"_s);
    woken.state = StateStarting;
    woken.waitStartedMs = steadyClockMs();
    f.setHosts({woken});

    for (qsizetype i = 0; i < waits.size(); ++i) {
        f.ageWaits(qMax(refreshTime, StatusMonitor::MinRefreshTimeMs)); // the timer's interval passes
        f.tick();
        const qint32 wait = waits.at(i);
        QCOMPARE(f.host(0).state, qint32(wait < 0 ? StateOffline : StateStarting));
        QCOMPARE(f.host(0).waitSeconds, qint16(qMax(wait, 0)));
        QCOMPARE(f.host(0).statusText, statusTexts.at(i));
    }
}

// Two records begin with the same address, but only the first is marked dynamic. After the host
// moves, the dynamic one must be found through its name, while the other is still looked for at
// the old address.
void TestStateChanges::dynamicHostIsFollowedThroughItsName()
{
    MonitorFixture f;
    QVERIFY(LanSandbox::setHostsEntries({{u"nas.lan"_s, m_pc1->address}}));
    HostRecord dynamic = lanHost(u"nas.lan"_s, m_pc1->address, u"m1"_s);
    dynamic.isDynamicHost = true;
    f.setHosts({dynamic, lanHost(u"nas-by-address"_s, m_pc1->address, u"m2"_s)});
    f.monitor.refreshStatusThread();
    QCOMPARE(f.host(0).state, qint32(StateOnline));
    QCOMPARE(f.host(1).state, qint32(StateOnline));

    // A new lease: the name moves with the host, the stored address does not.
    QVERIFY(m_lan->changeAddress(*m_pc1, u"192.0.2.21"_s));
    // changeAddress() has updated m_pc1->address, so the name now points to 192.0.2.21. Without
    // this entry the name would still lead to the address the host has left.
    QVERIFY(LanSandbox::setHostsEntries({{u"nas.lan"_s, m_pc1->address}}));
    f.monitor.refreshStatusThread();
    QCOMPARE(f.host(0).state, qint32(StateOnline));
    QCOMPARE(f.host(1).state, qint32(StateOffline));

    // The command line's probe of one host reports the address it reached.
    const StatusMonitor::HostProbe byName = f.monitor.probeHost(f.host(0));
    QCOMPARE(byName.name, u"nas.lan"_s);
    QCOMPARE(byName.ipAddress, u"192.0.2.21"_s);
    QCOMPARE(byName.stateText, u"Online"_s);
    QVERIFY(byName.online && byName.roundTripMs >= 0);
    const StatusMonitor::HostProbe byAddress = f.monitor.probeHost(f.host(1));
    QCOMPARE(byAddress.ipAddress, u"192.0.2.11"_s);
    QCOMPARE(byAddress.stateText, u"Offline"_s);
    // -1 stands for no answer, which keeps it apart from a real round trip of 0 ms.
    QCOMPARE(byAddress.roundTripMs, -1);
}

// The first refresh may write changes to the log but must not start a command or ask for a
// notification. The same host going silent after start-up then has to cause both.
void TestStateChanges::startupHoldsBackCommandsAndNotifications()
{
    MonitorFixture f;
    f.settings.runEventOnStateChange = true;
    // A program that cannot start: its log line shows at once that it was tried.
    f.settings.eventOnStateChange = u"/nonexistent/on-change %1"_s;
    HostRecord pc1 = lanHost(u"pc1"_s, m_pc1->address, m_pc1->macAddress);
    pc1.notifyOnStateChanges = true;
    // The record starts with a previous state of Offline, so finding the host online counts as a
    // change and gives the hold-back something to suppress.
    f.setHosts({pc1});
    QSignalSpy notifications(&f.monitor, &StatusMonitor::notificationRequested);
    const QString tried = u"The command /nonexistent/on-change pc1 could not be executed: "_s;

    f.monitor.runStartupRefresh();
    QCOMPARE(f.linesStartingWith(u"The state of host pc1(192.0.2.11) changed from Offline to Online."_s), 1);
    QCOMPARE(f.linesStartingWith(tried), 0);
    QCOMPARE(notifications.size(), 0);

    f.monitor.setStartupComplete(true);
    QVERIFY(m_lan->setAnswersEcho(*m_pc1, false));
    f.tick(); // the pass finds it gone
    f.tick(); // and this display pass reports it
    QCOMPARE(f.linesStartingWith(u"The state of host pc1(192.0.2.11) changed from Online to Offline."_s), 1);
    QCOMPARE(f.linesStartingWith(tried), 1);
    QCOMPARE(notifications.size(), 1);
}

ZUVO_LAN_TEST_MAIN(TestStateChanges)
#include "tst_statechanges.moc"
