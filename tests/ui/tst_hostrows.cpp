#include "ui/hostlist/hostrows.h"

#include "support/testservices.h"
#include "ui/hostlist/columnchoice.h"
#include "ui/hostlist/selectionstatus.h"

#include <QTest>

using namespace Qt::StringLiterals;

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

HostRecord searchable(const QString& name, const QString& ip, const QString& mac, const QString& comment,
                      qint32 state)
{
    HostRecord record = host(name, mac);
    record.ipAddress = ip;
    record.comment = comment;
    record.state = state;
    return record;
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

    // What the search box and the state filter let through, over four hosts: 0 "Desk-Pro" online,
    // 1 "nas" offline, 2 "lab" starting, 3 without a MAC (never an item).
    void search_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("state"); // -1: every state
        QTest::addColumn<QList<qint32>>("shown");

        QTest::newRow("nothing typed shows every host") << QString() << -1 << QList<qint32>{0, 1, 2};
        QTest::newRow("a piece of a name, any case") << u"DESK"_s << -1 << QList<qint32>{0};
        QTest::newRow("blanks around the text are ignored") << u"  nas "_s << -1 << QList<qint32>{1};
        QTest::newRow("a piece of an address") << u"10.0.1"_s << -1 << QList<qint32>{1};
        QTest::newRow("the comment, with letters outside ASCII") << u"BÜRO"_s << -1 << QList<qint32>{0};
        QTest::newRow("a MAC written with dashes") << u"0a-1b-2c"_s << -1 << QList<qint32>{0};
        QTest::newRow("a MAC written without separators") << u"0a1b2c"_s << -1 << QList<qint32>{0};
        // "101010" are host 2's MAC digits; a dotted text is an address and must not find them.
        QTest::newRow("a dotted address piece finds no MAC digits") << u"10.1"_s << -1 << QList<qint32>{};
        QTest::newRow("three digits do not reach across separators") << u"1b2"_s << -1 << QList<qint32>{};
        QTest::newRow("a text no host has") << u"printer"_s << -1 << QList<qint32>{};
        QTest::newRow("online only") << QString() << int(StateOnline) << QList<qint32>{0};
        QTest::newRow("starting only") << QString() << int(StateStarting) << QList<qint32>{2};
        QTest::newRow("text and state together") << u"a"_s << int(StateOffline) << QList<qint32>{1};
        QTest::newRow("text of a host in another state") << u"lab"_s << int(StateOnline) << QList<qint32>{};
    }

    void search()
    {
        QFETCH(QString, text);
        QFETCH(int, state);
        QFETCH(QList<qint32>, shown);
        HostTable table = tableOf(
            {searchable(u"Desk-Pro"_s, u"10.0.0.15"_s, u"0A:1B:2C:3D:4E:5F"_s, u"Büro 2"_s, StateOnline),
             searchable(u"nas"_s, u"10.0.1.5"_s, u"00:11:22:33:44:55"_s, {}, StateOffline),
             searchable(u"lab"_s, u"192.168.1.10"_s, u"10:10:10:10:10:10"_s, {}, StateStarting),
             searchable(u"ghost-desk"_s, u"10.0.1.9"_s, {}, u"nas"_s, StateOnline)});
        HostSearch search{text, {}};
        if (state >= 0)
            search.state = state;
        const QList<HostRow> rows =
            buildHostRows(table, groupsNamed({}), GroupFilter{true, {}}, false, search);
        QCOMPARE(hostsOf(rows), shown);
    }

    // With one icon per host the search picks hosts first: the one that matches owns its item alone,
    // and the host it would have joined keeps no group overlay.
    void searchedHostsMergeAmongThemselves()
    {
        HostTable table =
            tableOf({searchable(u"pc"_s, u"10.0.0.1"_s, u"00:00:00:00:00:01"_s, u"wired"_s, StateOnline),
                     searchable(u"pc"_s, u"10.0.0.2"_s, u"00:00:00:00:00:02"_s, u"wifi"_s, StateOnline)});
        const GroupTable groups = groupsNamed({});
        buildHostRows(table, groups, GroupFilter{true, {}}, true);
        QVERIFY(table.at(0).sharesListItem);
        const QList<HostRow> rows =
            buildHostRows(table, groups, GroupFilter{true, {}}, true, {u"wifi"_s, {}});
        QCOMPARE(hostsOf(rows), QList<qint32>{1});
        QVERIFY(rows.at(0).merged.isEmpty());
        QVERIFY(!table.at(0).sharesListItem);
        QVERIFY(!table.at(1).sharesListItem);
    }

    // The hidden columns as the settings keep them; a file edited by hand or by a newer version loads.
    void hiddenColumnsText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("columns");
        QTest::addColumn<QString>("written");

        QTest::newRow("none") << QString() << QList<int>{} << QString();
        QTest::newRow("sorted, repeats and blanks dropped") << u" 4 ,1,4"_s << QList<int>{1, 4} << u"1,4"_s;
        QTest::newRow("the name column always shows") << u"0,2"_s << QList<int>{2} << u"2"_s;
        QTest::newRow("unknown columns and words are dropped")
            << u"3,6,99,-1,mac"_s << QList<int>{3} << u"3"_s;
    }

    void hiddenColumnsText()
    {
        QFETCH(QString, text);
        QFETCH(QList<int>, columns);
        QFETCH(QString, written);
        QCOMPARE(hiddenColumnsFromText(text, 6), columns);
        QCOMPARE(::hiddenColumnsText(columns), written);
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
