#include "core/steadyclock.h"
#include "lan/lantest.h"
#include "status/monitorfixture.h"

#include <QSignalSpy>

#include <memory>

using namespace Qt::StringLiterals;

// A woken host that does not come up within the wake time-out gets its
// packets once more; if it still does not come up, the user is told.
class TestWakeConfirm : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void silentHostIsResentOnceThenReported();
    void hostThatComesUpAfterTheResendIsNotReported();
    void aSlowPassDoesNotStretchTheWait();

private:
    // A fixture whose only host was woken just now; pass() lets a second go by and probes.
    static void pass(MonitorFixture& f)
    {
        f.ageWaits(1000);
        f.monitor.refreshStatusThread();
    }
    static void prepare(MonitorFixture& f, const LanHost& host)
    {
        f.settings.refreshTime = 1000;
        f.settings.zuvoTimeout = 2;
        f.settings.pingTimeout = 100;
        HostRecord woken = lanHost(u"pc1"_s, host.address, host.macAddress);
        f.setHosts({woken});
        woken = f.host(0);
        woken.state = StateStarting;
        woken.previousState = StateStarting;
        woken.waitStartedMs = steadyClockMs();
        f.inventory.hostTable.store(0, woken);
    }

    std::unique_ptr<VirtualLan> m_lan;
    LanHost* m_pc = nullptr;
};

void TestWakeConfirm::initTestCase()
{
    if (!LanSandbox::active())
        return;
    m_lan = std::make_unique<VirtualLan>();
    m_pc = m_lan->addHost(u"192.0.2.11"_s);
    QVERIFY2(m_pc, qPrintable(m_lan->error()));
}

void TestWakeConfirm::silentHostIsResentOnceThenReported()
{
    ZUVO_REQUIRE_LAN();
    QVERIFY(m_lan->setLinkUp(*m_pc, false));
    MonitorFixture f;
    prepare(f, *m_pc);
    f.monitor.setStartupComplete(true);
    QList<qint32> resent;
    f.monitor.setHooks({{}, [&](qint32 index) {
                            resent.append(index);
                            return true;
                        }});
    QSignalSpy notifications(&f.monitor, &StatusMonitor::notificationRequested);

    pass(f); // waited 1 s of 2
    QCOMPARE(f.host(0).state, qint32(StateStarting));
    QVERIFY(resent.isEmpty());
    pass(f); // the time-out: sent once more, waiting again
    QCOMPARE(resent, QList<qint32>{0});
    QCOMPARE(f.host(0).state, qint32(StateStarting));
    QCOMPARE(f.host(0).waitSeconds, qint16(0));
    QVERIFY(f.t.logged(u"pc1 did not come up within 2 s of its wake; the wake packets were sent "
                       "once more."_s));
    QVERIFY(notifications.isEmpty());

    pass(f);
    pass(f); // the second time-out: reported, not sent a third time
    QCOMPARE(resent, QList<qint32>{0});
    QCOMPARE(f.host(0).state, qint32(StateOffline));
    QVERIFY(!f.host(0).wakeResent);
    const QString report =
        u"pc1 did not come up: no answer within 2 s of its wake, nor within 2 s of sending "
        "its packets once more."_s;
    QVERIFY(f.t.logged(u"Warning: "_s + report));
    QCOMPARE(notifications.size(), 1);
    QCOMPARE(notifications.at(0).at(1).toString(), report);

    pass(f); // an Offline host is not reported again
    QCOMPARE(notifications.size(), 1);
}

void TestWakeConfirm::hostThatComesUpAfterTheResendIsNotReported()
{
    ZUVO_REQUIRE_LAN();
    QVERIFY(m_lan->setLinkUp(*m_pc, false));
    MonitorFixture f;
    prepare(f, *m_pc);
    f.monitor.setStartupComplete(true);
    // The packets sent once more reach a host that now wakes.
    f.monitor.setHooks({{}, [&](qint32) {
                            return m_lan->setLinkUp(*m_pc, true);
                        }});
    QSignalSpy notifications(&f.monitor, &StatusMonitor::notificationRequested);

    pass(f);
    pass(f);
    QCOMPARE(f.host(0).state, qint32(StateStarting));
    // The veth link may take a moment to carry packets: passes go on until it answers.
    for (int pass = 0; pass < 20 && f.host(0).state != StateOnline; ++pass) {
        HostRecord host = f.host(0);
        host.waitStartedMs = steadyClockMs(); // keep it waiting: this test is about the answer, not the clock
        f.inventory.hostTable.store(0, host);
        f.monitor.refreshStatusThread();
    }
    QCOMPARE(f.host(0).state, qint32(StateOnline));
    QVERIFY(!f.host(0).wakeResent);
    QVERIFY(notifications.isEmpty());
}

// The time-out counted RefreshTime a pass: with passes of 28 s among silent addresses the resend of a
// 6 s time-out came after 44.9 s. One pass that ends after the time-out resends at once.
void TestWakeConfirm::aSlowPassDoesNotStretchTheWait()
{
    ZUVO_REQUIRE_LAN();
    QVERIFY(m_lan->setLinkUp(*m_pc, false));
    MonitorFixture f;
    prepare(f, *m_pc);
    QList<qint32> resent;
    f.monitor.setHooks({{}, [&](qint32 index) {
                            resent.append(index);
                            return true;
                        }});
    f.ageWaits(2500); // the first pass after the wake ends 2.5 s after it
    f.monitor.refreshStatusThread();
    QCOMPARE(resent, QList<qint32>{0});
    QVERIFY(f.t.logged(u"pc1 did not come up within 2 s of its wake; the wake packets were sent "
                       "once more."_s));
}

ZUVO_LAN_TEST_MAIN(TestWakeConfirm)
#include "tst_wakeconfirm.moc"
