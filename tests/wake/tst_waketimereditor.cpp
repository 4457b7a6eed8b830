/*
 * Tests WakeTimerEditor without a window. Each test fills an inventory, loads the schedule of a
 * host or group into the editor, changes it through day marks and presets, and checks the editor's
 * copy or what commit() wrote to the tables. Loading has to come first, and the tables stay as
 * they are until commit(). The editor counts its rows from 0 for Monday to 6 for Sunday while a
 * WakeSchedule counts days from 1 to 7, so row i belongs to timer[i + 1].
 */
#include "core/hostinventory.h"
#include "support/testservices.h"
#include "wake/waketimereditor.h"

#include <QTest>

namespace {
HostRecord host(const QString& name)
{
    HostRecord record;
    record.hostName = name;
    // The last two characters of the name become the last address byte: pc01 gives
    // 00-11-22-33-44-01.
    record.macAddress = QStringLiteral("00-11-22-33-44-") + name.right(2);
    return record;
}

// Three hosts pc01..pc03 and the groups office and lab (plus the spare slot).
void fill(HostInventory& inventory)
{
    inventory.hostTable.resize(3);
    for (int i = 0; i < 3; ++i)
        inventory.hostTable[i] = host(QStringLiteral("pc0%1").arg(i + 1));
    // The count is kept apart from the table size, so both have to be set.
    inventory.hostCount = 3;
    GroupRecord office;
    office.groupName = QStringLiteral("office");
    GroupRecord lab;
    lab.groupName = QStringLiteral("lab");
    // Gives the group test a field the editor does not handle, to show that commit() leaves it
    // alone.
    lab.comment = QStringLiteral("second floor");
    inventory.groupTable = {office, lab, GroupRecord{}};
    inventory.currentHostsFile = QStringLiteral("/tmp/hosts.xml");
}

// A disabled day still carries its time, so day(5, 0, 0, false) differs from an empty WakeDay.
WakeDay day(int hour, int minute, int second, bool enabled = true)
{
    return WakeDay{qint16(hour), qint16(minute), qint16(second), enabled};
}
} // namespace

class TestWakeTimerEditor : public QObject
{
    Q_OBJECT

private slots:
    void conclusionSentence_data();
    void conclusionSentence();
    void dayPresets_data();
    void dayPresets();
    void applyChangesOnlyCheckedDays();
    void okWritesEverySelectedHost();
    void okWithoutEnabledDayKeepsHostsTimerFlag();
    void okForGroupsSetsTimerAndSkipsAll();
    void neverOpensForNothing_data();
    void neverOpensForNothing();
};

void TestWakeTimerEditor::conclusionSentence_data()
{
    // Mode 0 loads host pc01 and mode 1 the group office. The enabled days are schedule numbers, 1
    // for Monday to 7 for Sunday.
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("timerOn");
    QTest::addColumn<QList<int>>("enabledDays");
    QTest::addColumn<QString>("expected");

    // The last two days are joined by "and"; a comma appears only from three days on, as in the
    // next row.
    QTest::newRow("two days of a host")
        << 0 << true << QList<int>{1, 5}
        << "The Host pc01 is started on Monday at 07:30:00 and on Friday at 18:00:05.";
    QTest::newRow("three days use a comma first") << 0 << true << QList<int>{1, 3, 5}
                                                  << "The Host pc01 is started on Monday at 07:30:00, on "
                                                     "Wendsday at 06:00:00 and on Friday at 18:00:05.";
    // Sunday is day 7, and 09:05:01 shows that each part of the time is padded to two digits.
    QTest::newRow("group") << 1 << true << QList<int>{7}
                           << "The Group office is started on Sunday at 09:05:01.";
    QTest::newRow("no enabled day") << 0 << true << QList<int>{} << "The timer is not activated.";
    QTest::newRow("timer switched off adds the remark")
        << 0 << false << QList<int>{1}
        << "The Host pc01 is started on Monday at 07:30:00.\n"
           "The timer is switched off at the moment; OK switches it on.";
}

void TestWakeTimerEditor::conclusionSentence()
{
    QFETCH(int, mode);
    QFETCH(bool, timerOn);
    QFETCH(QList<int>, enabledDays);
    QFETCH(QString, expected);

    TestServices test;
    HostInventory inventory;
    fill(inventory);
    // Indexed by schedule day. Only days 1, 3, 5 and 7 have a time, so the rows above can use no
    // others; slot 0 is just a filler.
    const WakeDay times[8] = {{}, day(7, 30, 0), {}, day(6, 0, 0), {}, day(18, 0, 5), {}, day(9, 5, 1)};
    WakeSchedule& timer = mode == 0 ? inventory.hostTable[0].timer : inventory.groupTable[0].timer;
    for (const int d : enabledDays)
        timer[d] = times[d];
    if (mode == 0)
        inventory.hostTable[0].wakeOnAlarm = timerOn;
    else
        inventory.groupTable[0].wakeOnAlarm = timerOn;

    WakeTimerEditor editor(test.services, inventory);
    // The sentence is built from what was loaded, so a failed load has to stop the test here.
    QVERIFY(mode == 0 ? editor.loadCurrentSettingsForHosts({0}, 0)
                      : editor.loadCurrentSettingsForGroups({QStringLiteral("office")}));
    QCOMPARE(editor.updateConclusion(), expected);
}

void TestWakeTimerEditor::dayPresets_data()
{
    QTest::addColumn<int>("preset");
    // One mark per editor row, Monday first, so the weekend is rows 5 and 6.
    QTest::addColumn<QList<bool>>("checked");
    QTest::newRow("Workdays") << int(WakeTimerEditor::DayPreset::Workdays)
                              << QList<bool>{true, true, true, true, true, false, false};
    QTest::newRow("Weekend") << int(WakeTimerEditor::DayPreset::Weekend)
                             << QList<bool>{false, false, false, false, false, true, true};
    QTest::newRow("All") << int(WakeTimerEditor::DayPreset::All) << QList<bool>(7, true);
    QTest::newRow("None") << int(WakeTimerEditor::DayPreset::None) << QList<bool>(7, false);
}

void TestWakeTimerEditor::dayPresets()
{
    QFETCH(int, preset);
    QFETCH(QList<bool>, checked);
    TestServices test;
    HostInventory inventory;
    fill(inventory);
    WakeTimerEditor editor(test.services, inventory);
    QVERIFY(editor.loadCurrentSettingsForHosts({0}, 0));
    // A preset replaces the marks, whatever was checked before.
    editor.setChecked(6, true);
    // Together with the mark on Sunday this starts from a state that fits none of the presets:
    // Workdays has to add Monday and remove Sunday, and None has to clear Sunday.
    editor.setChecked(0, false);
    editor.applyPreset(WakeTimerEditor::DayPreset(preset));
    for (int i = 0; i < 7; ++i)
        QCOMPARE(editor.isChecked(i), checked.at(i));
}

void TestWakeTimerEditor::applyChangesOnlyCheckedDays()
{
    TestServices test;
    HostInventory inventory;
    fill(inventory);
    // Day 6 of the schedule is Saturday, which the editor shows as row 5.
    inventory.hostTable[0].timer[6] = day(10, 0, 0);
    WakeTimerEditor editor(test.services, inventory);
    QVERIFY(editor.loadCurrentSettingsForHosts({0}, 0));
    editor.applyPreset(WakeTimerEditor::DayPreset::Workdays);
    // Reaches rows 0 to 4, the ones the preset has just checked.
    editor.applyToCheckedDays(true, 7, 0, 0);
    for (int i = 0; i < 5; ++i)
        QCOMPARE(editor.day(i), day(7, 0, 0));
    // Saturday is unchecked and keeps its loaded 10:00:00, and Sunday stays empty.
    QCOMPARE(editor.day(5), day(10, 0, 0));
    QCOMPARE(editor.day(6), WakeDay{});
    // Only OK writes the table.
    QCOMPARE(inventory.hostTable[0].timer[1], WakeDay{});
}

void TestWakeTimerEditor::okWritesEverySelectedHost()
{
    TestServices test;
    HostInventory inventory;
    fill(inventory);
    // Only pc03 has a Wednesday time, which makes it visible whose schedule was loaded.
    inventory.hostTable[2].timer[3] = day(6, 0, 0);
    QStringList saved;
    QList<bool> refreshed;
    WakeTimerEditor editor(test.services, inventory);
    // The hooks refer to the two lists by reference. The lists are declared before the editor and
    // so outlive it.
    editor.setHooks({[&saved](const QString& path) {
                         saved.append(path);
                         return true;
                     },
                     [&refreshed](bool noNotification) {
                         refreshed.append(noNotification);
                     }});
    // Loaded from the current host pc03, written to all three.
    QVERIFY(editor.loadCurrentSettingsForHosts({0, 1, 2}, 2));
    QCOMPARE(editor.day(2), day(6, 0, 0));
    editor.applyPreset(WakeTimerEditor::DayPreset::Weekend);
    editor.applyToCheckedDays(true, 8, 15, 30);
    editor.commit();

    // Each host gets the whole week, not just the edited days: pc01 and pc02 had no Wednesday time
    // and now hold the 06:00:00 that came from pc03.
    for (int i = 0; i < 3; ++i) {
        const HostRecord& h = inventory.hostTable.at(i);
        QVERIFY(h.wakeOnAlarm);
        QVERIFY(h.needsRedraw);
        QCOMPARE(h.timer[3], day(6, 0, 0));
        QCOMPARE(h.timer[6], day(8, 15, 30));
        QCOMPARE(h.timer[7], day(8, 15, 30));
        QVERIFY(test.logged(QStringLiteral("Activated timer for: ") + h.hostName));
    }
    // Three hosts are written, but the file is saved and the list refreshed once, after a single
    // commit().
    QCOMPARE(saved, QStringList{QStringLiteral("/tmp/hosts.xml")});
    QCOMPARE(refreshed, QList<bool>{true});
}

void TestWakeTimerEditor::okWithoutEnabledDayKeepsHostsTimerFlag()
{
    TestServices test;
    HostInventory inventory;
    fill(inventory);
    // One host starts with its timer on and the other with it off, so the test shows whether
    // commit() sets or clears the flag.
    inventory.hostTable[1].wakeOnAlarm = true;
    inventory.hostTable[1].timer[1] = day(5, 0, 0);
    WakeTimerEditor editor(test.services, inventory);
    QVERIFY(editor.loadCurrentSettingsForHosts({0, 1}, 1));
    editor.applyPreset(WakeTimerEditor::DayPreset::All);
    // Unchecking "enabled" for all seven days leaves a week with times but no active day.
    editor.applyToCheckedDays(false, 5, 0, 0);
    // No hooks were set here, so commit() also has to work without them.
    editor.commit();
    // With no enabled day commit() leaves each flag as it was, off for the first host and on for
    // the second.
    QVERIFY(!inventory.hostTable[0].wakeOnAlarm);
    QVERIFY(inventory.hostTable[1].wakeOnAlarm);
    // The day itself is still written: it keeps 05:00:00 and loses its enabled mark.
    QCOMPARE(inventory.hostTable[1].timer[1], day(5, 0, 0, false));
}

void TestWakeTimerEditor::okForGroupsSetsTimerAndSkipsAll()
{
    TestServices test;
    HostInventory inventory;
    fill(inventory);
    WakeTimerEditor editor(test.services, inventory);
    // "All" comes first in the group list; the schedule shown is the lab's.
    inventory.groupTable[1].timer[2] = day(12, 0, 0);
    QVERIFY(editor.loadCurrentSettingsForGroups({QStringLiteral("All"), QStringLiteral("lab")}));
    // The entry lab is second in the selection and also has index 1 in groupTable, so this value
    // fits either way of counting.
    QCOMPARE(editor.itemIndex(), 1);
    // Row 1 is Tuesday, day 2 of the schedule.
    QCOMPARE(editor.day(1), day(12, 0, 0));
    editor.commit();
    QVERIFY(inventory.groupTable[1].wakeOnAlarm); // set although no day is enabled
    QCOMPARE(inventory.groupTable[1].comment, QStringLiteral("second floor"));
    // Neither the unselected office nor the empty spare slot may be touched.
    QVERIFY(!inventory.groupTable[0].wakeOnAlarm);
    QVERIFY(!inventory.groupTable[2].wakeOnAlarm);
    QVERIFY(test.logged(QStringLiteral("Activated timer for: lab")));
}

void TestWakeTimerEditor::neverOpensForNothing_data()
{
    // Chooses the loader to call. The columns of the other loader only hold fillers, such as -1
    // and an empty list.
    QTest::addColumn<bool>("groups");
    QTest::addColumn<QList<qint32>>("hosts");
    QTest::addColumn<qint32>("current");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<bool>("opens");
    QTest::newRow("no selected host") << false << QList<qint32>{} << 0 << QStringList{} << false;
    // A selection alone is not enough, since the schedule shown is that of the current host.
    QTest::newRow("no current host") << false << QList<qint32>{1} << -1 << QStringList{} << false;
    // The inventory holds three hosts, so index 7 has to be refused rather than read.
    QTest::newRow("host beyond the table") << false << QList<qint32>{7} << 7 << QStringList{} << false;
    QTest::newRow("one host") << false << QList<qint32>{1} << 1 << QStringList{} << true;
    QTest::newRow("no selected entry") << true << QList<qint32>{} << -1 << QStringList{} << false;
    // All is skipped as in the test above, which leaves no group to edit.
    QTest::newRow("All alone") << true << QList<qint32>{} << -1 << QStringList{QStringLiteral("All")}
                               << false;
    QTest::newRow("a group") << true << QList<qint32>{} << -1 << QStringList{QStringLiteral("office")}
                             << true;
}

void TestWakeTimerEditor::neverOpensForNothing()
{
    QFETCH(bool, groups);
    QFETCH(QList<qint32>, hosts);
    QFETCH(qint32, current);
    QFETCH(QStringList, entries);
    QFETCH(bool, opens);
    TestServices test;
    HostInventory inventory;
    fill(inventory);
    WakeTimerEditor editor(test.services, inventory);
    // The loader's result tells whether there is anything to edit, so it is compared directly with
    // the expectation.
    QCOMPARE(groups ? editor.loadCurrentSettingsForGroups(entries)
                    : editor.loadCurrentSettingsForHosts(hosts, current),
             opens);
}

QTEST_GUILESS_MAIN(TestWakeTimerEditor)
#include "tst_waketimereditor.moc"
