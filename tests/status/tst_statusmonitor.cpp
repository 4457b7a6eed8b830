/*
 * Tests when the status monitor probes and on which thread: timer start and stop, the worker's
 * priority, a worker that cannot start, program exit, and the pause around loading a new table.
 * Most tests drive the ticks by hand and count probePassApplied to tell whether a pass took place.
 * With the worker, a tick returns while the pass is still running, so the tests wait for it before
 * they read the table. Some tests need the virtual LAN and skip themselves without it; the others
 * use an empty table.
 */
#include "lan/lantest.h"
#include "status/monitorfixture.h"

#include <QFile>
#include <QSignalSpy>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <sys/resource.h>
#include <thread>
#include <vector>

using namespace Qt::StringLiterals;

namespace {
// Address space this process uses now, in bytes.
rlim_t addressSpaceInUse()
{
    // Returns 0 if the file cannot be read or has no VmSize line; the caller checks for that case.
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        // "VmSize:" has seven characters, and the number behind it is in kB. For "VmSize:   20480
        // kB" this gives 20480 * 1024 = 20971520 bytes.
        if (line.startsWith("VmSize:"))
            return line.mid(7).trimmed().split(' ').value(0).toULongLong() * 1024;
    }
    return 0;
}

// Threads that hold on to the stacks glibc keeps from ended threads, so that
// the next new thread needs fresh memory for its stack.
class CachedStackHolders
{
public:
    // Returns once all threads are running. As none of them ends before the destructor, they
    // occupy count separate stacks at the same time.
    explicit CachedStackHolders(int count)
    {
        for (int i = 0; i < count; ++i) {
            m_threads.emplace_back([this] {
                std::unique_lock lock(m_mutex);
                ++m_started;
                // One condition variable serves both directions, so everyone is woken:
                // notify_one() could pick another holder and leave the constructor waiting.
                m_changed.notify_all();
                // Waiting gives up the mutex, which lets the next thread count itself in. The
                // predicate sends a thread back to sleep when it was woken by another one
                // starting.
                m_changed.wait(lock, [this] { return m_release; });
            });
        }
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_started == count; });
    }
    // The flag is set under the mutex, so a thread cannot miss it between testing the predicate
    // and falling asleep. The joins must finish before the mutex and the condition variable are
    // destroyed, and destroying a thread that is still joinable would end the process.
    ~CachedStackHolders()
    {
        {
            std::lock_guard lock(m_mutex);
            m_release = true;
        }
        m_changed.notify_all();
        for (std::thread& thread : m_threads)
            thread.join();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_started = 0;
    bool m_release = false;
    std::vector<std::thread> m_threads;
};
} // namespace

class TestStatusMonitor : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void cycleRunsOnTheTimer_data();
    void cycleRunsOnTheTimer();
    void workerPriority_data();
    void workerPriority();
    void exitSwitchesTheTimerOff();
    void intervalBelowOneSecondIsRaised_data();
    void intervalBelowOneSecondIsRaised();
    void failedWorkerStartIsRetried();
    void pauseAndResumeAroundALoad_data();
    void pauseAndResumeAroundALoad();

private:
    std::unique_ptr<VirtualLan> m_lan;
    LanHost* m_pc1 = nullptr;
    LanHost* m_pc2 = nullptr;
};

// Without the sandbox all three members stay null, so a test that uses a host has to call
// ZUVO_REQUIRE_LAN() first.
void TestStatusMonitor::initTestCase()
{
    if (!LanSandbox::active())
        return; // the tests without a network still run
    m_lan = std::make_unique<VirtualLan>();
    m_pc1 = m_lan->addHost(u"192.0.2.11"_s);
    m_pc2 = m_lan->addHost(u"192.0.2.12"_s);
    QVERIFY2(m_pc1 && m_pc2, qPrintable(m_lan->error()));
}

void TestStatusMonitor::cycleRunsOnTheTimer_data()
{
    QTest::addColumn<bool>("worker");
    QTest::newRow("on the worker thread") << true;
    QTest::newRow("in the tick") << false;
}

void TestStatusMonitor::cycleRunsOnTheTimer()
{
    ZUVO_REQUIRE_LAN();
    QFETCH(bool, worker);
    MonitorFixture f;
    f.settings.useMultiThreading = worker;
    // Below the minimum, so the timer runs at the minimum interval instead of every 50 ms.
    f.settings.refreshTime = 50;
    f.setHosts({lanHost(u"pc1"_s, m_pc1->address, m_pc1->macAddress),
                lanHost(u"gone"_s, u"192.0.2.99"_s, u"00:00:5e:00:53:99"_s)});
    QSignalSpy columns(&f.monitor, &StatusMonitor::hostStateTextChanged);
    QSignalSpy passes(&f.monitor, &StatusMonitor::probePassApplied);

    f.monitor.startStatusTimer();
    QVERIFY(f.monitor.statusTimerEnabled());
    QTRY_VERIFY(columns.contains(QVariantList{0, u"Online"_s}));
    // previousState is moved on by the display, not by the probe, so this shows that both halves
    // of the cycle have run.
    QCOMPARE(f.host(0).previousState, qint32(StateOnline)); // shown by a display pass
    QCOMPARE(f.host(1).pingTime, u"-1"_s);
    QVERIFY(f.monitor.statusTimerEnabled());

    // The timer is stopped before the wait; the other way round, a tick could start a new pass
    // after the wait had ended.
    f.monitor.stopStatusTimer();
    f.monitor.waitForPingThreadToFinish();
    // With the worker a tick only starts the pass and returns; without it the tick is the pass.
    const qsizetype before = passes.size();
    f.monitor.runStatusTick();
    QCOMPARE(f.monitor.workerPassRunning(), worker);
    QCOMPARE(passes.size(), worker ? before : before + 1);
    // The wait also applies the result of the pass, which is why the count rises by one without
    // returning to the event loop.
    f.monitor.waitForPingThreadToFinish();
    QCOMPARE(passes.size(), before + 1);
    // The timer is off and no worker runs: nothing can start another pass.
    QVERIFY(!f.monitor.statusTimerEnabled());
    QVERIFY(!f.monitor.workerPassRunning());
    const qsizetype done = passes.size();
    // Gives queued events a chance to run, so a pass that was still pending would show up in the
    // count.
    QCoreApplication::processEvents();
    QCOMPARE(passes.size(), done);
}

void TestStatusMonitor::workerPriority_data()
{
    QTest::addColumn<qint16>("setting");
    QTest::addColumn<QThread::Priority>("priority");
    QTest::newRow("0 lowest") << qint16(0) << QThread::LowestPriority;
    QTest::newRow("1 low") << qint16(1) << QThread::LowPriority;
    QTest::newRow("2 normal") << qint16(2) << QThread::NormalPriority;
    QTest::newRow("3 high") << qint16(3) << QThread::HighPriority;
    QTest::newRow("4 highest") << qint16(4) << QThread::HighestPriority;
    // 7 is outside 0 to 4. The pass before it ran at the lowest priority, and the expected normal
    // priority shows that this does not carry over.
    QTest::newRow("other values as a fresh thread") << qint16(7) << QThread::NormalPriority;
}

void TestStatusMonitor::workerPriority()
{
    QFETCH(qint16, setting);
    QFETCH(QThread::Priority, priority);
    MonitorFixture f; // the empty table: the pass probes nothing
    // The first pass always uses 0, so the second has to change the priority for each row except
    // the one that sets 0 again.
    f.settings.threadPriority = 0;
    f.tick();
    f.settings.threadPriority = setting;
    f.tick();
    QCOMPARE(f.monitor.workerPriority(), priority);
}

void TestStatusMonitor::exitSwitchesTheTimerOff()
{
    MonitorFixture f;
    bool exiting = false;
    // The hook reads the local flag by reference, so the test can announce the exit between two
    // ticks.
    f.monitor.setHooks({[&exiting] {
        return exiting;
    }});
    QSignalSpy passes(&f.monitor, &StatusMonitor::probePassApplied);
    f.monitor.startStatusTimer();
    f.tick();
    QCOMPARE(passes.size(), 1);
    exiting = true;
    // The tick asks the hook before it probes: no pass is added and the timer goes off, so no
    // later tick follows by itself.
    f.tick();
    QCOMPARE(passes.size(), 1);
    QVERIFY(!f.monitor.statusTimerEnabled());
}

void TestStatusMonitor::intervalBelowOneSecondIsRaised_data()
{
    QTest::addColumn<qint32>("refreshTime");
    QTest::newRow("0 (also after a bad setting before it)") << 0;
    QTest::newRow("1 ms") << 1;
    QTest::newRow("negative") << -5;
}

void TestStatusMonitor::intervalBelowOneSecondIsRaised()
{
    QFETCH(qint32, refreshTime);
    MonitorFixture f;
    // The tick itself is the pass, so counting passes counts timer ticks.
    f.settings.useMultiThreading = false;
    f.settings.refreshTime = refreshTime;
    QSignalSpy passes(&f.monitor, &StatusMonitor::probePassApplied);
    f.monitor.startStatusTimer();
    QCOMPARE(f.monitor.refreshIntervalMs(), StatusMonitor::MinRefreshTimeMs);
    // Starting the timer does not probe at once; the first pass comes after one interval, and 3000
    // ms leaves time for it.
    QCOMPARE(passes.size(), 0);
    QCOMPARE(f.linesStartingWith(u"Warning: RefreshTime %1 ms is below"_s.arg(refreshTime)), 1);
    QTRY_COMPARE_WITH_TIMEOUT(passes.size(), 1, 3000);
    f.monitor.stopStatusTimer();
}

// Limits the address space for a single tick so that the worker thread cannot be created. The
// monitor must keep its timer on, leave the host as it was and succeed at the next tick.
void TestStatusMonitor::failedWorkerStartIsRetried()
{
    ZUVO_REQUIRE_LAN();
    MonitorFixture f;
    f.settings.refreshTime = 600000; // the test ticks by hand
    f.setHosts({lanHost(u"pc1"_s, m_pc1->address, m_pc1->macAddress)});
    f.monitor.startStatusTimer();

    // No room left for a thread's stack: starting the worker fails for real.
    CachedStackHolders holders(16);
    rlimit saved{};
    QVERIFY(::getrlimit(RLIMIT_AS, &saved) == 0);
    rlimit tight = saved;
    // Leaves 2 MiB for small allocations during the tick, which is too little for a new thread's
    // stack.
    tight.rlim_cur = addressSpaceInUse() + 2 * 1024 * 1024;
    // If the usage could not be read it is 0, the sum is exactly 2 MiB and the test stops here,
    // before so low a limit is set.
    QVERIFY(tight.rlim_cur > 2 * 1024 * 1024);
    // Besides hiding the message, this makes the test fail if it never appears, so the thread
    // start must really have failed.
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(u"QThread::start"_s));
    QVERIFY(::setrlimit(RLIMIT_AS, &tight) == 0);
    f.monitor.runStatusTick();
    ::setrlimit(RLIMIT_AS, &saved);

    QVERIFY(f.t.prompts.messages.isEmpty()); // only the log knows
    QVERIFY(!f.monitor.workerPassRunning());
    QVERIFY(f.monitor.statusTimerEnabled()); // so the next tick tries again
    QCOMPARE(f.host(0).state, qint32(StateOffline));

    // The old limit is back, so the same monitor can start its worker without being set up again.
    f.tick();
    QCOMPARE(f.host(0).state, qint32(StateOnline));
}

void TestStatusMonitor::pauseAndResumeAroundALoad_data()
{
    QTest::addColumn<bool>("timerWasOn");
    QTest::newRow("timer on") << true;
    QTest::newRow("timer off") << false;
}

// Loading replaces the table that a running pass refers to by index, so the pass must be finished
// and applied first. Afterwards the new hosts are probed and drawn without reporting changes, and
// the timer returns to what it was.
void TestStatusMonitor::pauseAndResumeAroundALoad()
{
    ZUVO_REQUIRE_LAN();
    QFETCH(bool, timerWasOn);
    MonitorFixture f;
    f.settings.refreshTime = 600000;
    f.setHosts({lanHost(u"pc1"_s, m_pc1->address, m_pc1->macAddress)});
    if (timerWasOn)
        f.monitor.startStatusTimer();

    f.monitor.runStatusTick();
    QVERIFY(f.monitor.workerPassRunning());
    f.monitor.pauseForLoad();
    QVERIFY(!f.monitor.workerPassRunning());
    QCOMPARE(f.host(0).state, qint32(StateOnline)); // the running pass was not lost
    QVERIFY(!f.monitor.statusTimerEnabled());

    // The load replaces the table.
    f.setHosts({lanHost(u"pc2"_s, m_pc2->address, m_pc2->macAddress),
                lanHost(u"gone"_s, u"192.0.2.99"_s, u"00:00:5e:00:53:99"_s)});
    // Created after the table is replaced, so the two icons counted below come from resuming, one
    // for each new host.
    QSignalSpy icons(&f.monitor, &StatusMonitor::hostIconChanged);
    f.monitor.resumeAfterLoad();
    QCOMPARE(f.host(0).state, qint32(StateOnline));
    QCOMPARE(f.host(0).previousState, qint32(StateOnline));
    QCOMPARE(f.host(0).statusText, u"pc2 is online."_s);
    QCOMPARE(icons.size(), 2);
    QCOMPARE(f.linesStartingWith(u"The state of host pc2"_s), 0); // loading reports no changes
    QCOMPARE(f.monitor.statusTimerEnabled(), timerWasOn);
}

ZUVO_LAN_TEST_MAIN(TestStatusMonitor)
#include "tst_statusmonitor.moc"
