/*
 * Checks how a group name is added to, or set on, a selection of hosts. Tests build a small table
 * with tableOf, pass host indices to the functions, and compare the returned number of changed
 * hosts and the groups text left in the table. The blank slot behind the hosts belongs to the
 * fixture, so that a test can show it stays unwritten.
 */
#include "core/groupmembership.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {
// The position in the list is the host index. Two texts give three slots, with slot 2 blank.
HostTable tableOf(const QStringList& groupsOfHosts)
{
    HostTable hosts;
    hosts.resize(groupsOfHosts.size() + 1); // the blank slot stays last
    for (qsizetype i = 0; i < groupsOfHosts.size(); ++i) {
        HostRecord h;
        h.hostName = u"pc%1"_s.arg(i);
        // Padded to two decimal digits: host 3 ends in :03.
        h.macAddress = u"00:11:22:33:44:%1"_s.arg(i, 2, 10, QLatin1Char('0'));
        h.groups = groupsOfHosts[i];
        hosts.store(i, h);
    }
    return hosts;
}
} // namespace

class TestGroupMembership : public QObject
{
    Q_OBJECT

private slots:
    void addToGroup_data()
    {
        QTest::addColumn<QString>("groups");
        QTest::addColumn<QString>("added");
        QTest::addColumn<QString>("after");
        QTest::newRow("empty gets the name alone") << QString() << u"Lab"_s << u"Lab"_s;
        QTest::newRow("appended after a comma") << u"office"_s << u"Lab"_s << u"office,Lab"_s;
        QTest::newRow("already in it") << u"office,Lab"_s << u"Lab"_s << u"office,Lab"_s;
        QTest::newRow("any letter case") << u"office,lab"_s << u"LAB"_s << u"office,lab"_s;
        // Names are compared without the blanks around them, but the text itself is not tidied.
        QTest::newRow("blanks around names") << u"office , Lab "_s << u"Lab"_s << u"office , Lab "_s;
        QTest::newRow("Office2 is not Office") << u"Office2"_s << u"Office"_s << u"Office2,Office"_s;
        QTest::newRow("Office is not Office2") << u"Office"_s << u"Office2"_s << u"Office,Office2"_s;
        QTest::newRow("a name inside another") << u"Research"_s << u"search"_s << u"Research,search"_s;
        QTest::newRow("blank groups text") << u"  "_s << u"Lab"_s << u"Lab"_s;
        QTest::newRow("blank name adds nothing") << u"office"_s << u" "_s << u"office"_s;
    }
    void addToGroup()
    {
        QFETCH(QString, groups);
        QFETCH(QString, added);
        QFETCH(QString, after);
        HostTable hosts = tableOf({groups});
        // The :: is needed: inside the class the plain name finds the test slot, which takes no
        // arguments.
        const qsizetype changed = ::addToGroup(hosts, {0}, added);
        QCOMPARE(hosts.at(0).groups, after);
        // A row whose text stays the same must report 0 changed hosts.
        QCOMPARE(changed, after != groups ? 1 : 0);
    }

    void setGroupReplacesEveryGroupOfTheSelection()
    {
        HostTable hosts = tableOf({u"a,b"_s, u"c"_s, u"d"_s, u"e"_s});
        // The order of the indices does not matter, and host 3, which is not among them, keeps its
        // group.
        QCOMPARE(setGroup(hosts, {2, 0, 1}, QString()), 3);
        QCOMPARE(hosts.at(0).groups, QString());
        QCOMPARE(hosts.at(1).groups, QString());
        QCOMPARE(hosts.at(2).groups, QString());
        QCOMPARE(hosts.at(3).groups, u"e"_s);
        QCOMPARE(setGroup(hosts, {3}, u"R&D"_s), 1);
        QCOMPARE(hosts.at(3).groups, u"R&D"_s);
    }

    void noHostMeansNothingChanged()
    {
        HostTable hosts = tableOf({u"a"_s});
        const qsizetype blank = hosts.upperBound();
        QCOMPARE(setGroup(hosts, {}, u"x"_s), 0);
        // Indices of the blank slot, below zero or past the end are skipped and not counted.
        QCOMPARE(setGroup(hosts, {qint32(blank), -1, 99}, u"x"_s), 0);
        QCOMPARE(::addToGroup(hosts, {qint32(blank)}, u"x"_s), 0);
        QVERIFY(hosts.at(blank).groups.isEmpty());
        // Repeated indices collapse into one, so a host listed three times is handled once.
        QCOMPARE(selectedRealHosts(hosts, {0, 0, qint32(blank), 0}), QList<qint32>{0});
    }
};

QTEST_APPLESS_MAIN(TestGroupMembership)
#include "tst_groupmembership.moc"
