/*
 * Checks how a table of hosts becomes list rows. Most tests build a table from short literals, run
 * buildHostRows() on it with a group filter and a merge switch, and compare the host indices of
 * the rows in order. buildHostRows() also writes flags into the table it is given, so two tests
 * run it twice on one table to see that flags from the first run do not survive the second. The
 * last test stands apart and checks the status text for a selection.
 */
#include "ui/hostlist/hostrows.h"

#include "support/testservices.h"
#include "ui/hostlist/selectionstatus.h"

#include <QTest>

namespace {
// The groups go in as one comma-separated string, and leaving them out gives a host that belongs
// to no group.
HostRecord host(const QString& name, const QString& mac, const QString& groups = {})
{
    HostRecord record;
    record.hostName = name;
    record.macAddress = mac;
    record.groups = groups;
    return record;
}

// The group table with its empty spare slot at the end.
GroupTable groupsNamed(const QStringList& names)
{
    GroupTable groups;
    for (const QString& name : names)
        groups.append(GroupRecord{name, {}, false, {}});
    // The spare slot counts as a record but not as a group: one name gives a table of two records,
    // and an empty list still gives one.
    groups.append(GroupRecord{});
    return groups;
}

HostTable tableOf(const QList<HostRecord>& hosts)
{
    HostTable table;
    // The slots must exist before store() fills them by index. Host i of the list lands at index i
    // of the table, which the expected index lists rely on.
    table.resize(hosts.size());
    for (qsizetype i = 0; i < hosts.size(); ++i)
        table.store(i, hosts.at(i));
    return table;
}

// Takes just the host that owns each row. Hosts merged into a row are not in the result, so tests
// on merging look at row.merged as well.
QList<qint32> hostsOf(const QList<HostRow>& rows)
{
    QList<qint32> hosts;
    for (const HostRow& row : rows)
        hosts.append(row.host);
    return hosts;
}
} // namespace

// Which hosts the group list lets through, and how items merge.
class TestHostRows : public QObject
{
    Q_OBJECT

private slots:
    void groupFilter_data()
    {
        QTest::addColumn<QStringList>("groups");
        QTest::addColumn<bool>("allSelected");
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<QList<qint32>>("shown");

        // Host 0: " office , ,Test"; host 1: "Lab"; host 2: no groups; host 3: no MAC address.
        const QStringList two{QStringLiteral("Office"), QStringLiteral("Lab")};
        // Split at the commas, host 0 has "office", a blank and "Test", and "office" matches
        // "Office". Host 3 names Office too but has no MAC address, so it stays out.
        QTest::newRow("blanks and case around a host's group are ignored")
            << two << false << QStringList{QStringLiteral("Office")} << QList<qint32>{0};
        QTest::newRow("only the other group hides it")
            << two << false << QStringList{QStringLiteral("Lab")} << QList<qint32>{1};
        // The rows keep the order of the table, not of the selection: Lab is named first, yet host
        // 0 from Office comes before host 1.
        QTest::newRow("several groups show each group's hosts")
            << two << false << QStringList{QStringLiteral("Lab"), QStringLiteral("Office")}
            << QList<qint32>{0, 1};
        QTest::newRow("nothing selected shows nothing") << two << false << QStringList{} << QList<qint32>{};
        // Host 2 has no groups, so it can only get in through the All flag. Host 3 is missing even
        // here, because All does not lift the need for a MAC address.
        QTest::newRow("All with another group shows every host")
            << two << true << QStringList{QStringLiteral("Lab")} << QList<qint32>{0, 1, 2};
        QTest::newRow("with one group defined every host shows")
            << QStringList{QStringLiteral("Office")} << false << QStringList{QStringLiteral("Office")}
            << QList<qint32>{0, 1, 2};
        // The filter needs at least two defined groups to take effect. With one, the empty
        // selection that hides everything in the two-group case above hides nothing.
        QTest::newRow("with one group defined even nothing selected shows all")
            << QStringList{QStringLiteral("Office")} << false << QStringList{} << QList<qint32>{0, 1, 2};
        QTest::newRow("with no group defined every host shows")
            << QStringList{} << false << QStringList{} << QList<qint32>{0, 1, 2};
        // "Off" is the start of host 0's "office", so a substring match would give {0}. Lab is
        // defined as well so that there are two groups and the filter is in force.
        QTest::newRow("a selected name is matched whole, not as part")
            << QStringList{QStringLiteral("Off"), QStringLiteral("Lab")} << false
            << QStringList{QStringLiteral("Off")} << QList<qint32>{};
    }

    void groupFilter()
    {
        QFETCH(QStringList, groups);
        QFETCH(bool, allSelected);
        QFETCH(QStringList, selected);
        QFETCH(QList<qint32>, shown);
        // Built afresh for each data row and not const, since buildHostRows() changes the records.
        HostTable table =
            tableOf({host(QStringLiteral("a"), QStringLiteral("00:00:00:00:00:01"),
                          QStringLiteral(" office , ,Test")),
                     host(QStringLiteral("b"), QStringLiteral("00:00:00:00:00:02"), QStringLiteral("Lab")),
                     host(QStringLiteral("c"), QStringLiteral("00:00:00:00:00:03")),
                     host(QStringLiteral("d"), QString(), QStringLiteral("Office,Lab"))});
        const QList<HostRow> rows =
            buildHostRows(table, groupsNamed(groups), GroupFilter{allSelected, selected}, false);
        QCOMPARE(hostsOf(rows), shown);
    }

    void sameNameMergesIntoTheFirstItem()
    {
        HostTable table = tableOf({host(QStringLiteral("pc"), QStringLiteral("00:00:00:00:00:01")),
                                   host(QStringLiteral("nas"), QStringLiteral("00:00:00:00:00:02")),
                                   host(QStringLiteral("pc"), QStringLiteral("00:00:00:00:00:03")),
                                   host(QStringLiteral("PC"), QStringLiteral("00:00:00:00:00:04")),
                                   host(QStringLiteral("pc"), QStringLiteral("00:00:00:00:00:05"))});
        const GroupTable groups = groupsNamed({});
        QList<HostRow> rows = buildHostRows(table, groups, GroupFilter{true, {}}, true);
        QCOMPARE(hostsOf(rows), (QList<qint32>{0, 1, 3})); // names compare with case
        // The later hosts with the same name are listed here without the owner: "pc" at 0, 2 and 4
        // gives a row for host 0 with 2 and 4 merged.
        QCOMPARE(rows.at(0).merged, (QList<qint32>{2, 4}));
        QVERIFY(table.at(0).sharesListItem);
        QVERIFY(table.at(0).needsRedraw);
        QCOMPARE(*table.at(0).mergedHosts, (QList<qint32>{2, 4}));
        QVERIFY(!table.at(1).sharesListItem);
        // mergedHosts stays null for a host that has an item to itself, so it must be tested
        // before it is dereferenced.
        QVERIFY(!table.at(1).mergedHosts);

        // Switched off: one item per host again, and no host keeps the shared flags.
        rows = buildHostRows(table, groups, GroupFilter{true, {}}, false);
        QCOMPARE(hostsOf(rows), (QList<qint32>{0, 1, 2, 3, 4}));
        for (const HostRecord& record : table) {
            QVERIFY(!record.sharesListItem);
            QVERIFY(!record.mergedHosts);
        }
    }

    // A host that owned an item before but is filtered out now must not keep its group overlay.
    void filteredOwnerDropsItsFlags()
    {
        HostTable table = tableOf(
            {host(QStringLiteral("pc"), QStringLiteral("00:00:00:00:00:01"), QStringLiteral("Lab")),
             host(QStringLiteral("pc"), QStringLiteral("00:00:00:00:00:02"), QStringLiteral("Office"))});
        const GroupTable groups = groupsNamed({QStringLiteral("Office"), QStringLiteral("Lab")});
        // The returned rows are dropped on purpose. This run is needed for the flags it leaves in
        // the table, with host 0 as owner and host 1 merged into it.
        buildHostRows(table, groups, GroupFilter{true, {}}, true);
        QVERIFY(table.at(0).sharesListItem);
        const QList<HostRow> rows =
            buildHostRows(table, groups, GroupFilter{false, {QStringLiteral("Office")}}, true);
        // Host 0 is in Lab only and falls out. Host 1 then owns the "pc" item alone, so it must
        // not be marked as sharing either.
        QCOMPARE(hostsOf(rows), QList<qint32>{1});
        QVERIFY(!table.at(0).sharesListItem);
        QVERIFY(!table.at(1).sharesListItem);
    }

    // Panel 1 counts the selected hosts with a text of its own; it once borrowed the "Hosts" of the
    // loaded-file message, so with the shipped English texts it read "3 Hosts".
    void selectionCountWithTheShippedTexts()
    {
        TestServices t;
        // The macro has to expand to a string literal, because it is joined with the path at
        // compile time.
        t.lang.loadLanguageFile(QStringLiteral(ZUVO_SOURCE_DIR "/data/lang/English.lng"));
        QVERIFY(!t.lang.languageLoadFailed());
        const HostTable table;
        // The table is empty, so the 3 can only come from the number of selected indices.
        QCOMPARE(selectionStatus(t.services, table, {0, 1, 2}).line, QStringLiteral("3 hosts selected"));
    }
};

// No application object is created, so tests added here must do without widgets and an event loop.
QTEST_APPLESS_MAIN(TestHostRows)
#include "tst_hostrows.moc"
