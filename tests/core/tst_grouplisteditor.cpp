/*
 * Tests the editing of the group list against an inventory held in memory. load takes the named
 * groups into the editor, add, rename and remove change only the editor's list, and commit writes
 * it back with one empty record at the end. Answers to prompts are queued in test.prompts.inputs
 * before the call that asks, and the questions and proposed texts are recorded there. Each test
 * has its own services and inventory.
 */
#include "core/grouplisteditor.h"
#include "core/hostinventory.h"
#include "support/testservices.h"

#include <QTest>

namespace {
// The flag sets both wakeOnAlarm and one timer entry, so a record that loses either of them on its
// way through the editor is noticed.
GroupRecord group(const QString& name, const QString& comment, bool timer)
{
    GroupRecord record;
    record.groupName = name;
    record.comment = comment;
    record.wakeOnAlarm = timer;
    record.timer[2] = WakeDay{7, 0, 0, timer};
    return record;
}

// Three named groups and the empty spare record that closes the table: four records, of which the
// editor lists three.
void fill(HostInventory& inventory)
{
    inventory.groupTable = {group(QStringLiteral("office"), QStringLiteral("ground floor"), true),
                            group(QStringLiteral("lab"), QString(), false),
                            group(QStringLiteral("servers"), QStringLiteral("rack"), true), GroupRecord{}};
    inventory.currentHostsFile = QStringLiteral("/data/hosts.xml");
}
} // namespace

class TestGroupListEditor : public QObject
{
    Q_OBJECT

private slots:
    void renameMovesToTheEndAndKeepsTimer();
    void addProposesUntitled();
    void emptyAnswersChangeNothing();
    void okWritesTableWithSpareSlot();
    void withoutOkNothingIsStored();
};

void TestGroupListEditor::renameMovesToTheEndAndKeepsTimer()
{
    TestServices test;
    HostInventory inventory;
    fill(inventory);
    GroupListEditor editor(test.services, inventory);
    editor.load();
    test.prompts.inputs = {QStringLiteral("headquarters")};
    QVERIFY(editor.rename(0));
    QCOMPARE(test.prompts.proposals, QStringList{QStringLiteral("office")});
    // A renamed group goes to the end and the rows behind it move up, so row 0 is now lab and a
    // row number from before the rename is stale.
    QCOMPARE(editor.names(),
             (QStringList{QStringLiteral("lab"), QStringLiteral("servers"), QStringLiteral("headquarters")}));
    editor.commit();

    const GroupTable& table = inventory.groupTable;
    // Three groups and the spare record.
    QCOMPARE(table.size(), 4);
    QCOMPARE(table.at(2).groupName, QStringLiteral("headquarters"));
    QCOMPARE(table.at(2).comment, QStringLiteral("ground floor"));
    QVERIFY(table.at(2).wakeOnAlarm);
    QCOMPARE(table.at(2).timer[2], (WakeDay{7, 0, 0, true}));
    // The neighbours must keep their own data too: servers moved from 2 to 1 and brought its
    // comment along.
    QCOMPARE(table.at(1).comment, QStringLiteral("rack"));
    QVERIFY(table.at(1).wakeOnAlarm);
}

void TestGroupListEditor::addProposesUntitled()
{
    TestServices test;
    HostInventory inventory;
    fill(inventory);
    GroupListEditor editor(test.services, inventory);
    editor.load();
    test.prompts.inputs = {QStringLiteral("lab")}; // duplicates are not refused
    QVERIFY(editor.add());
    QCOMPARE(test.prompts.questions, QStringList{QStringLiteral("Please enter the name of your new group")});
    QCOMPARE(test.prompts.proposals, QStringList{QStringLiteral("Untitled")});
    // The three loaded groups and the new one; the spare record is not a row.
    QCOMPARE(editor.rowCount(), 4);
    editor.commit();
    QCOMPARE(inventory.groupTable.at(3).groupName, QStringLiteral("lab"));
    QVERIFY(!inventory.groupTable.at(3).wakeOnAlarm);
    // After the commit the new group has index 3, where the spare record was, and a new spare
    // follows at 4.
    QVERIFY(inventory.groupTable.at(4).groupName.isEmpty());
}

void TestGroupListEditor::emptyAnswersChangeNothing()
{
    TestServices test;
    HostInventory inventory;
    fill(inventory);
    GroupListEditor editor(test.services, inventory);
    editor.load();
    // One answer for each call that asks, in order: an empty text and no answer at all for the two
    // adds, then an empty text for the rename.
    test.prompts.inputs = {QString(), std::nullopt, QString()};
    QVERIFY(!editor.add());
    QVERIFY(!editor.add());
    QVERIFY(!editor.rename(1));
    QVERIFY(!editor.rename(17)); // no such row: nobody is asked
    editor.remove(-1);
    // Two adds and one rename asked; the calls with a row that does not exist did not.
    QCOMPARE(test.prompts.questions.size(), 3);
    QCOMPARE(editor.names(),
             (QStringList{QStringLiteral("office"), QStringLiteral("lab"), QStringLiteral("servers")}));
}

void TestGroupListEditor::okWritesTableWithSpareSlot()
{
    TestServices test;
    HostInventory inventory;
    fill(inventory);
    GroupListEditor editor(test.services, inventory);
    QStringList calls;
    // Both hooks write to the same list, so the final comparison checks their order as well as
    // their arguments.
    editor.setHooks({[&calls](const QString& path) {
                         calls.append(QStringLiteral("save ") + path);
                         return true;
                     },
                     [&calls](bool keep) {
                         calls.append(keep ? QStringLiteral("keep") : QStringLiteral("All"));
                     }});
    editor.load();
    editor.remove(1);
    editor.commit();
    // Two groups are left, plus the spare record.
    QCOMPARE(inventory.groupTable.size(), 3);
    QCOMPARE(inventory.groupTable.at(0).groupName, QStringLiteral("office"));
    QCOMPARE(inventory.groupTable.at(1).groupName, QStringLiteral("servers"));
    QVERIFY(inventory.groupTable.at(2).groupName.isEmpty());
    // commit saves to the inventory's current hosts file first and calls the second hook
    // afterwards, with false.
    QCOMPARE(calls, (QStringList{QStringLiteral("save /data/hosts.xml"), QStringLiteral("All")}));
}

void TestGroupListEditor::withoutOkNothingIsStored()
{
    TestServices test;
    HostInventory inventory;
    fill(inventory);
    // A copy of the table, taken before the editor exists, to compare with at the end.
    const GroupTable before = inventory.groupTable;
    GroupListEditor editor(test.services, inventory);
    editor.load();
    test.prompts.inputs = {QStringLiteral("new")};
    editor.add();
    editor.remove(0);
    // commit is not called, so the added and the removed group must not show. The sizes are
    // compared first, which keeps the index in the loop within both tables.
    QCOMPARE(inventory.groupTable.size(), before.size());
    for (qsizetype i = 0; i < before.size(); ++i)
        QCOMPARE(inventory.groupTable.at(i).groupName, before.at(i).groupName);
}

QTEST_GUILESS_MAIN(TestGroupListEditor)
#include "tst_grouplisteditor.moc"
