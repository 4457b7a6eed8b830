/*
 * Checks the search for hosts by the start of a name or by a whole address, and what it does to
 * the host list. fill sets up five hosts and a list showing four of them; HostFinder::run gets
 * both, and RecordingList keeps the selection it is told to make. A data row gives the search and
 * the selection expected from it; a search without a match must leave nothing selected and show
 * one message.
 */
#include "core/hostfinder.h"
#include "core/hostinventory.h"
#include "support/testservices.h"

#include <QTest>

namespace {
// The host list: items in display order; host 4 is hidden by the group filter.
class RecordingList : public HostListTarget
{
public:
    QList<HostListItem> items;
    QList<qint32> selected;
    int clears = 0;

    QList<HostListItem> itemsInDisplayOrder() const override { return items; }
    // The count lets find() check that one search clears the selection exactly once.
    void clearHostSelection() override
    {
        ++clears;
        selected.clear();
    }
    // Appends without looking for duplicates, so a host selected twice or in another order fails
    // the comparison.
    void selectHostItem(qint32 hostIndex) override { selected.append(hostIndex); }
};

// Items carry the table index, which differs from the place in the list: the first item shown is
// host 1, and host 0 comes last.
void fill(HostInventory& inventory, RecordingList& list)
{
    const char* const names[] = {"server", "PC-Anna", "pc-bert", "printer", "pc-hidden"};
    const char* const addresses[] = {"10.0.0.1", "10.0.0.7", "10.0.0.7", "10.0.0.7", "10.0.0.9"};
    inventory.hostTable.resize(5);
    for (int i = 0; i < 5; ++i) {
        inventory.hostTable[i].hostName = QString::fromLatin1(names[i]);
        inventory.hostTable[i].ipAddress = QString::fromLatin1(addresses[i]);
    }
    inventory.hostCount = 5;
    // Sorted by name, as the list shows them.
    for (const int i : {1, 2, 3, 0})
        list.items.append({i, inventory.hostTable.at(i).hostName});
}
} // namespace

class TestHostFinder : public QObject
{
    Q_OBJECT

private slots:
    void find_data();
    void find();
};

void TestHostFinder::find_data()
{
    QTest::addColumn<bool>("byName");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<qint32>>("selected");
    QTest::addColumn<bool>("found");

    // Hosts 1 and 2 both start with "pc", but a name search selects just the first one shown. An
    // address search selects each match.
    QTest::newRow("name start in any case, first in display order")
        << true << "pc" << QList<qint32>{1} << true;
    QTest::newRow("longer name start") << true << "PC-B" << QList<qint32>{2} << true;
    QTest::newRow("whole name") << true << "server" << QList<qint32>{0} << true;
    QTest::newRow("inside a name is no match") << true << "anna" << QList<qint32>{} << false;
    QTest::newRow("empty name") << true << "" << QList<qint32>{} << false;
    QTest::newRow("name of a hidden host") << true << "pc-h" << QList<qint32>{} << false;
    QTest::newRow("address three hosts share") << false << "10.0.0.7" << QList<qint32>{1, 2, 3} << true;
    QTest::newRow("address of one host") << false << "10.0.0.1" << QList<qint32>{0} << true;
    QTest::newRow("address is compared exactly") << false << "10.0.0.10" << QList<qint32>{} << false;
    QTest::newRow("address nobody has") << false << "192.0.2.1" << QList<qint32>{} << false;
    // Host 4 has this address in the table but no item in the list, so it cannot be found.
    QTest::newRow("address of a hidden host") << false << "10.0.0.9" << QList<qint32>{} << false;
}

void TestHostFinder::find()
{
    QFETCH(bool, byName);
    QFETCH(QString, text);
    QFETCH(QList<qint32>, selected);
    QFETCH(bool, found);
    TestServices test;
    HostInventory inventory;
    RecordingList list;
    fill(inventory, list);
    list.selected = {3}; // left over from before: cleared first

    QCOMPARE(HostFinder::run(test.services, inventory, list,
                             byName ? HostFinder::By::Name : HostFinder::By::Address, text),
             found);
    // The old selection goes even when nothing is found.
    QCOMPARE(list.clears, 1);
    QCOMPARE(list.selected, selected);
    if (found) {
        QVERIFY(test.prompts.messages.isEmpty());
    } else {
        QCOMPARE(test.prompts.messages.size(), 1);
        QCOMPARE(test.prompts.messages.at(0).text, QStringLiteral("Not found"));
        QCOMPARE(test.prompts.messages.at(0).icon, UserPrompts::Icon::Information);
    }
}

QTEST_GUILESS_MAIN(TestHostFinder)
#include "tst_hostfinder.moc"
