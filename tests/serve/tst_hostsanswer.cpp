#include "core/hostinventory.h"
#include "serve/hostdocuments.h"
#include "serve/hostsanswer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <functional>

namespace {
using Change = std::function<void(HostInventory&)>;

HostInventory inventory()
{
    HostInventory tables;
    const char* const names[] = {"pc1", "pc2", "nas"};
    tables.hostTable.resize(3);
    for (int i = 0; i < 3; ++i) {
        HostRecord host;
        host.hostName = QString::fromLatin1(names[i]);
        host.ipAddress = QStringLiteral("192.0.2.%1").arg(i + 10);
        host.macAddress = QStringLiteral("00:11:22:33:44:0%1").arg(i);
        host.groups = i < 2 ? QStringLiteral("Lab") : QString();
        host.state = StateOffline;
        tables.hostTable.store(i, host);
    }
    // The count is kept apart from the table's size and has to be set by hand; the rows that add
    // or remove a host update both.
    tables.hostCount = 3;
    GroupRecord lab;
    lab.groupName = QStringLiteral("Lab");
    tables.groupTable.insert(0, lab);
    return tables;
}
} // namespace

// Lets QTest store the function in a data column. The macro has to stand at global scope, hence
// outside the unnamed namespace.
Q_DECLARE_METATYPE(Change)

// The kept hosts answer is always the answer the tables give now, and is built only when it changed.
class TestHostsAnswer : public QObject
{
    Q_OBJECT

private slots:
    void followsEveryChange_data()
    {
        QTest::addColumn<Change>("change");
        QTest::addColumn<bool>("rebuilt");
        QTest::newRow("nothing") << Change([](HostInventory&) {}) << false;
        QTest::newRow("the same values written again") << Change([](HostInventory& t) {
            HostRecord host = t.hostTable.at(1);
            host.hostName = QStringLiteral("pc") + QString::number(2); // equal text, other data
            t.hostTable.store(1, host);
        }) << false;
        QTest::newRow("a state, through store()") << Change([](HostInventory& t) {
            HostRecord host = t.hostTable.at(2);
            host.state = StateOnline;
            t.hostTable.store(2, host);
        }) << true;
        QTest::newRow("a state, written in place")
            << Change([](HostInventory& t) { t.hostTable[0].state = StateStarting; }) << true;
        QTest::newRow("a name") << Change([](HostInventory& t) { t.hostTable[1].hostName = QStringLiteral("pc9"); })
                                << true;
        QTest::newRow("an address") << Change([](HostInventory& t) { t.hostTable[1].ipAddress.clear(); }) << true;
        QTest::newRow("a MAC address")
            << Change([](HostInventory& t) { t.hostTable[1].macAddress = QStringLiteral("00:11:22:33:44:ff"); })
            << true;
        QTest::newRow("a comment") << Change([](HostInventory& t) { t.hostTable[2].comment = QStringLiteral("<b>"); })
                                   << true;
        QTest::newRow("a host's groups") << Change([](HostInventory& t) { t.hostTable[2].groups = QStringLiteral("Lab"); })
                                         << true;
        QTest::newRow("a group renamed")
            << Change([](HostInventory& t) { t.groupTable[0].groupName = QStringLiteral("Office"); }) << true;
        QTest::newRow("a group added") << Change([](HostInventory& t) {
            GroupRecord group;
            group.groupName = QStringLiteral("pc");
            t.groupTable.insert(0, group);
        }) << true;
        QTest::newRow("a host added") << Change([](HostInventory& t) {
            t.hostTable.resize(4);
            HostRecord host;
            host.hostName = QStringLiteral("new");
            t.hostTable.store(3, host);
            t.hostCount = 4;
        }) << true;
        QTest::newRow("a host removed") << Change([](HostInventory& t) {
            t.hostTable.removeAt(0);
            t.hostCount = 2;
        }) << true;
        QTest::newRow("wake on demand set, nobody watching")
            << Change([](HostInventory& t) { t.hostTable[2].wakeOnDemand = true; }) << false;
        QTest::newRow("wake on demand set, watched") << Change([](HostInventory& t) {
            t.wakeOnDemandWatched = true;
            t.hostTable[2].wakeOnDemand = true;
        }) << true;
        QTest::newRow("a demand") << Change([](HostInventory& t) {
            t.hostTable[2].lastDemandBy = QStringLiteral("02:11:22:33:44:55 (192.0.2.20)");
            t.hostTable[2].lastDemandAt = 1'800'000'000'000;
        }) << true;
    }

    // What the API says of wake on demand: whether a host wakes on demand now, and its last demand.
    void showsWakeOnDemand()
    {
        HostInventory tables = inventory();
        tables.hostTable[2].wakeOnDemand = true;
        QVERIFY(!hostsDocument(tables).contains("\"onDemand\":true"));
        tables.wakeOnDemandWatched = true;
        tables.hostTable[2].lastDemandBy = QStringLiteral("02:11:22:33:44:55 (192.0.2.20)");
        tables.hostTable[2].lastDemandAt = 1'800'000'000'000;
        const QByteArray document = hostsDocument(tables);
        QCOMPARE(document.count("\"onDemand\":false"), 2);
        QVERIFY(document.contains("\"name\":\"nas\",\"ip\":\"192.0.2.12\""));
        QVERIFY2(document.contains("\"onDemand\":true,\"lastDemand\":{\"by\":\"02:11:22:33:44:55 (192.0.2.20)\","
                                   "\"at\":\"2027-01-15T08:00:00Z\"}}]"),
                 document.constData());
    }

    // The groups answer: built again for what it shows (names, comments, members), never for a state.
    void groupsFollowEveryChange_data()
    {
        QTest::addColumn<Change>("change");
        QTest::addColumn<bool>("rebuilt");
        QTest::newRow("nothing") << Change([](HostInventory&) {}) << false;
        QTest::newRow("a state") << Change([](HostInventory& t) { t.hostTable[0].state = StateOnline; })
                                 << false;
        QTest::newRow("an address") << Change([](HostInventory& t) { t.hostTable[1].ipAddress.clear(); })
                                    << false;
        QTest::newRow("a member's name")
            << Change([](HostInventory& t) { t.hostTable[1].hostName = QStringLiteral("pc9"); }) << true;
        QTest::newRow("a host joins")
            << Change([](HostInventory& t) { t.hostTable[2].groups = QStringLiteral("Lab"); }) << true;
        QTest::newRow("a group's comment")
            << Change([](HostInventory& t) { t.groupTable[0].comment = QStringLiteral("<b>"); }) << true;
        QTest::newRow("a group renamed")
            << Change([](HostInventory& t) { t.groupTable[0].groupName = QStringLiteral("Office"); }) << true;
        QTest::newRow("a host removed") << Change([](HostInventory& t) {
            t.hostTable.removeAt(0);
            t.hostCount = 2;
        }) << true;
    }

    void groupsFollowEveryChange()
    {
        QFETCH(Change, change);
        QFETCH(bool, rebuilt);
        HostInventory tables = inventory();
        GroupsAnswer answer;
        QCOMPARE(answer.document(tables), groupsDocument(tables));
        QCOMPARE(answer.document(tables), groupsDocument(tables));
        QCOMPARE(answer.builds(), 1);
        change(tables);
        QCOMPARE(answer.document(tables), groupsDocument(tables));
        QCOMPARE(answer.builds(), rebuilt ? 2 : 1);
    }

    void groupsDocumentListsTheMembers()
    {
        HostInventory tables = inventory();
        tables.hostTable[1].hostName = QStringLiteral("pc \"2\" \\ \u00fc\x01");
        tables.groupTable[0].comment = QStringLiteral("first floor");
        const QJsonArray groups = QJsonDocument::fromJson(groupsDocument(tables)).array();
        QCOMPARE(
            groups,
            (QJsonArray{QJsonObject{{QStringLiteral("name"), QStringLiteral("Lab")},
                                    {QStringLiteral("comment"), QStringLiteral("first floor")},
                                    {QStringLiteral("hosts"),
                                     QJsonArray{QStringLiteral("pc1"), tables.hostTable[1].hostName}}}}));
    }

    void followsEveryChange()
    {
        QFETCH(Change, change);
        QFETCH(bool, rebuilt);
        HostInventory tables = inventory();
        HostsAnswer answer;
        QCOMPARE(answer.document(tables), hostsDocument(tables));
        // The second request finds the tables unchanged and must be served from the kept document,
        // leaving the count at 1.
        QCOMPARE(answer.document(tables), hostsDocument(tables));
        QCOMPARE(answer.builds(), 1);
        change(tables);
        QCOMPARE(answer.document(tables), hostsDocument(tables));
        // Read after document(), since that call is what does the rebuilding: 1 build before the
        // change, plus 1 if the row expects it.
        QCOMPARE(answer.builds(), rebuilt ? 2 : 1);
    }
};

QTEST_APPLESS_MAIN(TestHostsAnswer)
#include "tst_hostsanswer.moc"
