/*
 * Tests WakeTimer and WakeTimerCommands against an inventory held in memory. The timer tests move
 * a fake clock by hand, call runWakeTick() after each move, and then judge the result by log
 * lines, host states and the packets that reach the loopback receiver. The command tests need no
 * clock: they switch timers off and record what the save and refresh hooks were given.
 */
#include "wake/wakeclock.h"
#include "wake/wakefixture.h"
#include "wake/waketimer.h"
#include "wake/waketimercommands.h"

#include <QTest>

namespace {

// Time stands still until a test assigns it, so a test sets the time before each tick. The timer
// reads this same object, which is why later assignments reach it.
struct FakeClock : WakeClock
{
    QDateTime time;
    QDateTime now() const override { return time; }
};

// 2024-01-03 was a Wednesday.
QDateTime at(const char* text)
{
    // The pattern includes milliseconds, so a text without them gives an invalid QDateTime.
    return QDateTime::fromString(QLatin1String(text), QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

// Day numbers run from Monday 1 to Sunday 7, as in QDate::dayOfWeek(), and index the WakeSchedule
// directly.
constexpr int Wednesday = 3;
constexpr int Thursday = 4;

void setTimer(WakeSchedule& timer, int day, int hour, int minute, int second)
{
    // The casts are needed because brace initialisation refuses to narrow int to qint16. The final
    // true enables this one day; the record's wakeOnAlarm flag is separate and must be set as
    // well.
    timer[day] = WakeDay{qint16(hour), qint16(minute), qint16(second), true};
}

} // namespace

class TestWakeTimer : public QObject
{
    Q_OBJECT

private slots:
    void hostTimerFiresOncePerDueSecond_data();
    void hostTimerFiresOncePerDueSecond();
    void groupTimerWakesMembers();
    void disablingHostTimersKeepsTheirDays();
    void disablingGroupTimersSkipsOtherEntries();
};

void TestWakeTimer::hostTimerFiresOncePerDueSecond_data()
{
    // The ticks are the clock times of successive runWakeTick() calls, and wakes is the total
    // expected after the last one.
    QTest::addColumn<QStringList>("ticks");
    QTest::addColumn<bool>("wakeOnAlarm");
    QTest::addColumn<int>("wakes");
    const auto row = [](const char* name, QStringList ticks, bool onAlarm, int wakes) {
        QTest::newRow(name) << ticks << onAlarm << wakes;
    };
    // The middle tick is the first at or after 06:00:00 and wakes the host; the third must not
    // wake it again.
    row("on the second",
        {u"2024-01-03 05:59:59.500"_qs, u"2024-01-03 06:00:00.500"_qs, u"2024-01-03 06:00:01.500"_qs}, true,
        1);
    row("timer switched off", {u"2024-01-03 06:00:00.000"_qs}, false, 0);
    // This date is a Tuesday, so the time matches but the day does not.
    row("other weekday", {u"2024-01-02 06:00:00.000"_qs}, true, 0);
    // No tick falls within 06:00:00 itself. The wake still happens because the due second lies
    // between the two ticks.
    row("late tick skips the second", {u"2024-01-03 05:59:59.900"_qs, u"2024-01-03 06:00:02.100"_qs}, true,
        1);
    row("two ticks in the second", {u"2024-01-03 06:00:00.010"_qs, u"2024-01-03 06:00:00.990"_qs}, true, 1);
    // The ticks are 59 seconds apart, and the due second between them is still caught up.
    row("late by most of a minute", {u"2024-01-03 05:59:30.000"_qs, u"2024-01-03 06:00:29.000"_qs}, true, 1);
    // Here 61 minutes lie between the ticks, so the due second is dropped instead of being caught
    // up late.
    row("gap beyond the catch-up bound", {u"2024-01-03 05:00:00.000"_qs, u"2024-01-03 06:01:00.000"_qs}, true,
        0);
    // With no earlier tick there is no span to catch up, so a second that passed before the first
    // tick is not made up.
    row("first tick after the second", {u"2024-01-03 06:00:01.000"_qs}, true, 0);
    // The due second belongs to Thursday while the previous tick was still on Wednesday, so the
    // new day's entry has to be looked up.
    row("across midnight", {u"2024-01-03 23:59:58.000"_qs, u"2024-01-04 00:00:02.000"_qs}, true, 1);
}

void TestWakeTimer::hostTimerFiresOncePerDueSecond()
{
    QFETCH(QStringList, ticks);
    QFETCH(bool, wakeOnAlarm);
    QFETCH(int, wakes);
    WakeFixture f;
    FakeClock clock;
    WakeTimer timer(f.t.services, f.inventory, f.engine, clock);
    f.addHost(QStringLiteral("pc1"), QStringLiteral("02:00:00:00:00:01"));
    f.addHost(QStringLiteral("night"), QStringLiteral("02:00:00:00:00:02"));
    // Taken only after both addHost() calls, because adding a host resizes the table and could
    // leave the reference dangling.
    HostRecord& pc1 = f.inventory.hostTable[0];
    pc1.wakeOnAlarm = wakeOnAlarm;
    setTimer(pc1.timer, Wednesday, 6, 0, 0);
    // The other host wakes at midnight into Thursday only in the row that crosses midnight.
    HostRecord& night = f.inventory.hostTable[1];
    night.wakeOnAlarm = true;
    setTimer(night.timer, Thursday, 0, 0, 0);
    const bool crossesMidnight = ticks.last().startsWith(u"2024-01-04");

    for (const QString& tick : ticks) {
        // The temporary from toLatin1() lives until the end of this statement, long enough for
        // at() to read its characters.
        clock.time = at(tick.toLatin1().constData());
        timer.runWakeTick();
    }
    const QString name = crossesMidnight ? QStringLiteral("night") : QStringLiteral("pc1");
    QCOMPARE(f.t.lines.count(QStringLiteral("Waked by timer: ") + name), wakes);
    QCOMPARE(f.t.lines.count(name + QStringLiteral(": ZUVO package send")), wakes);
    // Counts the wakes of both hosts together, so a wake of the wrong host fails even if the
    // expected one is right.
    QCOMPARE(f.t.lines.filter(QStringLiteral("Waked by timer: ")).size(), wakes);
    // Each wake sends two packets, so one wake must bring 2 and no wake 0.
    QVERIFY(f.receiver.waitFor(2 * wakes, 2000));
    // The second packets are out once the queue is empty; nothing else sends.
    QTRY_COMPARE(f.engine.pendingPackets(), 0);
    QCOMPARE(f.receiver.collect().size(), 2 * wakes);
}

void TestWakeTimer::groupTimerWakesMembers()
{
    WakeFixture f;
    FakeClock clock;
    WakeTimer timer(f.t.services, f.inventory, f.engine, clock);
    f.addHost(QStringLiteral("a"), QStringLiteral("02:00:00:00:00:01"), QStringLiteral("Lab"));
    // This host lists only Lab2, yet the Lab timer is expected to wake it: a group name also
    // matches a longer name that begins with it.
    f.addHost(QStringLiteral("b"), QStringLiteral("02:00:00:00:00:02"), QStringLiteral("Lab2"));
    f.addHost(QStringLiteral("c"), QStringLiteral("02:00:00:00:00:03"), QStringLiteral("Office"));
    f.addGroup(QStringLiteral("Lab"));
    f.addGroup(QStringLiteral("Office"));
    GroupRecord& lab = f.inventory.groupTable[0];
    lab.wakeOnAlarm = true;
    setTimer(lab.timer, Wednesday, 7, 30, 15);
    // Office's day is set, but its timer as a whole is off.
    setTimer(f.inventory.groupTable[1].timer, Wednesday, 7, 30, 15);

    // The three ticks lie just before the due second, inside it, and inside it again; only the
    // second may wake the group.
    clock.time = at("2024-01-03 07:30:14.700");
    timer.runWakeTick();
    clock.time = at("2024-01-03 07:30:15.100");
    timer.runWakeTick();
    clock.time = at("2024-01-03 07:30:15.900");
    timer.runWakeTick();

    QCOMPARE(f.t.lines.count(QStringLiteral("Group waked by timer: Lab (2 Hosts)")), 1);
    QCOMPARE(f.t.lines.filter(QStringLiteral("Group waked by timer")).size(), 1);
    // The state is stored as a qint32, and QCOMPARE wants the same type on both sides, hence the
    // cast.
    QCOMPARE(f.inventory.hostTable.at(0).state, qint32(StateStarting));
    QCOMPARE(f.inventory.hostTable.at(1).state, qint32(StateStarting));
    QCOMPARE(f.inventory.hostTable.at(2).state, qint32(StateOffline));
    // Two members with two packets each make 4.
    QVERIFY(f.receiver.waitFor(4));
}

void TestWakeTimer::disablingHostTimersKeepsTheirDays()
{
    WakeFixture f;
    WakeTimerCommands commands(f.t.services, f.inventory);
    QStringList saved;
    QList<bool> refreshed;
    commands.setHooks({[&](const QString& path) {
                           saved.append(path);
                           return true;
                       },
                       [&](bool noNotification) { refreshed.append(noNotification); },
                       {}});
    f.inventory.currentHostsFile = QStringLiteral("/tmp/hosts.xml");
    for (const char* name : {"a", "b", "c"}) {
        const qint32 i = f.addHost(QLatin1String(name), QStringLiteral("02:00:00:00:00:01"));
        f.inventory.hostTable[i].wakeOnAlarm = true;
        setTimer(f.inventory.hostTable[i].timer, Wednesday, 6, 0, 0);
    }

    // The log below follows the order given here, 2 before 0, while the whole selection causes one
    // save and one refresh.
    commands.disableTimersOfSelection({2, 0});
    QVERIFY(!f.inventory.hostTable.at(0).wakeOnAlarm);
    QVERIFY(f.inventory.hostTable.at(1).wakeOnAlarm);
    QVERIFY(!f.inventory.hostTable.at(2).wakeOnAlarm);
    QVERIFY(f.inventory.hostTable.at(2).needsRedraw);
    // Only the host's flag is cleared. The day entry survives, so the schedule is still there when
    // the timer is switched on again.
    QVERIFY(f.inventory.hostTable.at(2).timer[Wednesday].wakeEnabled);
    QCOMPARE(f.t.lines.filter(QStringLiteral("Timer disabled for: ")),
             (QStringList{QStringLiteral("Timer disabled for: c"), QStringLiteral("Timer disabled for: a")}));
    QCOMPARE(saved, QStringList{QStringLiteral("/tmp/hosts.xml")});
    QCOMPARE(refreshed, QList<bool>{false});

    // A stale index ends in the error report.
    commands.disableTimersOfSelection({9});
    // Index 9 lies beyond the three hosts; the failure shows up as one message naming the command
    // instead of ending the test.
    QCOMPARE(f.t.prompts.messages.size(), 1);
    QVERIFY(f.t.prompts.messages[0].text.contains(QStringLiteral("mnuEditGroupWakeDisable.Click()@0")));
}

void TestWakeTimer::disablingGroupTimersSkipsOtherEntries()
{
    WakeFixture f;
    WakeTimerCommands commands(f.t.services, f.inventory);
    int saves = 0;
    int groupListRefreshes = 0;
    // Counts the call and returns true in one expression, as the count is above 0 from the first
    // call on.
    commands.setHooks({[&](const QString&) { return ++saves > 0; },
                       {},
                       [&] {
                           ++groupListRefreshes;
                       }});
    f.addGroup(QStringLiteral("Lab"));
    f.addGroup(QStringLiteral("Office"));
    for (GroupRecord& g : f.inventory.groupTable)
        g.wakeOnAlarm = true;

    // Neither entry names a group of the table: All is no record, and lab differs from Lab in
    // case.
    commands.disableTimersOfSelectedGroups({QStringLiteral("All"), QStringLiteral("lab")});
    for (const GroupRecord& g : f.inventory.groupTable)
        QVERIFY(g.wakeOnAlarm);
    commands.disableTimersOfSelectedGroups({QStringLiteral("Office")});
    QVERIFY(f.inventory.groupTable.at(0).wakeOnAlarm);
    QVERIFY(!f.inventory.groupTable.at(1).wakeOnAlarm);
    QVERIFY(f.t.logged(QStringLiteral("Timer disabled: Office")));
    // Both calls saved and refreshed, including the first one, which changed no group.
    QCOMPARE(saves, 2);
    QCOMPARE(groupListRefreshes, 2);
}

QTEST_GUILESS_MAIN(TestWakeTimer)
#include "tst_waketimer.moc"
