/*
 * Checks the tab-separated text line of a host in both directions: hostTextLine and serializeHost
 * write it, parseHostTextLine and deserializeHost read it. sampleHost() supplies a record for the
 * exact text and for the round trips, while the rows of readsColumns are put together by hand, so
 * the reader also meets input that the writer does not produce. Reading gives a record even from a
 * faulty line; parseHostTextLine reports the faults through a string that stays empty when there
 * are none.
 */
#include "fileformats/hosttextline.h"
#include "support/testservices.h"

#include <QTest>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(WakeDay)

namespace {
// Seven timer items of four fields, one item for each day. Each field, the last one too, ends in a
// semicolon, so text can be appended directly as an eighth item.
const QString NoTimer = u"False;0;0;0;"_s.repeated(7);

HostRecord sampleHost()
{
    HostRecord h;
    h.ipAddress = u"192.168.1.20"_s;
    h.hostName = u"nas"_s;
    h.macAddress = u"00:11:32:aa:bb:cc"_s;
    h.isDynamicHost = true;
    h.subnetAddress = u"192.168.1.255"_s;
    h.subnetMask = u"255.255.255.0"_s;
    h.comment = u"cellar"_s;
    h.groups = u"Storage,Office"_s;
    h.connectionType = ConnectionOther;
    h.iconFile = u"server_on.ico"_s;
    h.gridPositionX = -3;
    h.gridPositionY = 12;
    h.notifyOnStateChanges = true;
    // Index 1 is the first timer item in the line. The flag stands last in WakeDay but first in
    // the text: "True;7;30;5;".
    h.timer[1] = WakeDay{7, 30, 5, true};
    return h;
}
} // namespace

class TestHostTextLine : public QObject
{
    Q_OBJECT

private slots:
    void lineHasTheSixteenColumnsInOrder()
    {
        // Columns 5 and 7, "False" and "0", do not come from fields that sampleHost() sets.
        // ConnectionOther appears as the number 999.
        QCOMPARE(
            hostTextLine(sampleHost()),
            u"192.168.1.20\tnas\t00:11:32:aa:bb:cc\tTrue\tFalse\tTrue;7;30;5;"_s +
                u"False;0;0;0;"_s.repeated(6) +
                u"\t0\t192.168.1.255\t255.255.255.0\tcellar\tStorage,Office\t999\tserver_on.ico\t-3\t12\tTrue"_s);
    }

    void hostWithoutMacAddressHasNoLine() { QVERIFY(hostTextLine(HostRecord{}).isEmpty()); }

    void lineBreakingCharactersInTextBecomeBlanks_data()
    {
        QTest::addColumn<QString>("comment");
        QTest::newRow("tab") << u"a\tb"_s;
        QTest::newRow("line feed") << u"a\nb"_s;
        QTest::newRow("carriage return") << u"a\rb"_s;
        // The literal knows its length, so the text has three characters and does not end at the
        // NUL.
        QTest::newRow("NUL") << QString(u"a\0b"_s);
    }

    void lineBreakingCharactersInTextBecomeBlanks()
    {
        QFETCH(QString, comment);
        HostRecord h = sampleHost();
        h.comment = comment;
        // The name is the second column and the comment the tenth. A tab left in either would push
        // the columns after it out of place.
        h.hostName = comment;
        QString problem;
        const HostRecord back = parseHostTextLine(hostTextLine(h), &problem);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        QCOMPARE(back.comment, u"a b"_s);
        QCOMPARE(back.hostName, u"a b"_s);
        // The later columns stay where they belong.
        QCOMPARE(back.groups, h.groups);
        QCOMPARE(back.notifyOnStateChanges, true);
    }

    void readsColumns_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("problem");
        QTest::addColumn<bool>("isDynamic");
        QTest::addColumn<qint32>("connection");
        QTest::addColumn<qint16>("gridX");
        QTest::addColumn<WakeDay>("monday");
        QTest::addColumn<WakeDay>("sunday");

        // Builds a line with all sixteen columns in which four can vary; the rest are fixed,
        // empty, 0 or False. The return type is spelled out because, with Qt's string builder
        // switched on, the sum would be an expression that refers to temporaries instead of a
        // QString.
        const auto line = [](const QString& dynamic, const QString& days, const QString& connection,
                             const QString& gridX) -> QString {
            return u"10.0.0.1\tpc\taa-bb\t"_s + dynamic + u"\tFalse\t"_s + days + u"\t0\t\t\t\t\t"_s +
                   connection + u"\t\t"_s + gridX + u"\t0\tFalse"_s;
        };
        const WakeDay none;
        QTest::newRow("complete line")
            << line(u"True"_s, NoTimer, u"2"_s, u"5"_s) << false << true << 2 << qint16(5) << none << none;
        QTest::newRow("flags in any letter case")
            << line(u"tRUE"_s, NoTimer, u"0"_s, u"0"_s) << false << true << 0 << qint16(0) << none << none;
        QTest::newRow("flag as number")
            << line(u"-1"_s, NoTimer, u"0"_s, u"0"_s) << false << true << 0 << qint16(0) << none << none;
        QTest::newRow("flag that is no flag")
            << line(u"yes"_s, NoTimer, u"0"_s, u"0"_s) << true << false << 0 << qint16(0) << none << none;
        // Halves go to the even neighbour: 2.5 becomes 2 and 3.5 becomes 4.
        QTest::newRow("numbers are rounded half to even") << line(u"False"_s, NoTimer, u"2.5"_s, u"3.5"_s)
                                                          << false << false << 2 << qint16(4) << none << none;
        // A number column takes the number at the start of the text, here 4. With no number at
        // all, as in "x", it gives 0, and neither case counts as a problem.
        QTest::newRow("leading number of a text") << line(u"False"_s, NoTimer, u"4 (VPN)"_s, u"x"_s) << false
                                                  << false << 4 << qint16(0) << none << none;
        // 1e12 does not fit a qint32 and 40000 exceeds 32767, the highest qint16. Both must become
        // 0 and be reported, not wrap around.
        QTest::newRow("number beyond its field") << line(u"False"_s, NoTimer, u"1e12"_s, u"40000"_s) << true
                                                 << false << 0 << qint16(0) << none << none;
        QTest::newRow("negative numbers") << line(u"False"_s, NoTimer, u"-7"_s, u"-32768"_s) << false << false
                                          << -7 << qint16(-32768) << none << none;
        // NoTimer already fills the seven days, so the added item is one too many. It is reported
        // and changes no day that the test looks at.
        QTest::newRow("timer items beyond day 7")
            << line(u"False"_s, NoTimer + u"True;1;2;3;"_s, u"0"_s, u"0"_s) << true << false << 0 << qint16(0)
            << none << none;
        // One item, five empty ones and a last one make seven. The "True" after the final
        // semicolon starts no further item and is ignored without a problem.
        QTest::newRow("text after the last timer item")
            << line(u"False"_s, u"True;6;45;0;"_s + u"False;0;0;0;"_s.repeated(5) + u"True;9;0;0;True"_s,
                    u"0"_s, u"0"_s)
            << false << false << 0 << qint16(0) << WakeDay{6, 45, 0, true} << WakeDay{9, 0, 0, true};
        // Just the bad field falls back to 0; the 45 and the flag of the same item are kept.
        // Unlike "x" in a grid column, this is reported.
        QTest::newRow("timer item that is no number")
            << line(u"False"_s, u"True;six;45;0;"_s + u"False;0;0;0;"_s.repeated(6), u"0"_s, u"0"_s) << true
            << false << 0 << qint16(0) << WakeDay{0, 45, 0, true} << none;
        QTest::newRow("three columns only")
            << u"10.0.0.1\tpc\taa-bb"_s << true << false << 0 << qint16(0) << none << none;
    }

    void readsColumns()
    {
        QFETCH(QString, line);
        QFETCH(bool, problem);
        QString found;
        const HostRecord h = parseHostTextLine(line, &found);
        // The rows state whether a problem is reported, not its wording.
        QCOMPARE(!found.isEmpty(), problem);
        QCOMPARE(h.ipAddress, u"10.0.0.1"_s);
        QCOMPARE(h.hostName, u"pc"_s);
        QCOMPARE(h.macAddress, u"aa-bb"_s);
        QTEST(h.isDynamicHost, "isDynamic");
        QTEST(h.connectionType, "connection");
        QTEST(h.gridPositionX, "gridX");
        QTEST(h.timer[1], "monday");
        QTEST(h.timer[7], "sunday");
        // Days use the indexes 1 to 7, so index 0 must keep its default whatever the line
        // contains.
        QCOMPARE(h.timer[0], WakeDay{});
    }

    void extraColumnsAreIgnored()
    {
        QString problem;
        const HostRecord h =
            parseHostTextLine(QString(hostTextLine(sampleHost()) + u"\tmore\tcolumns"_s), &problem);
        QVERIFY(problem.isEmpty());
        QCOMPARE(h.notifyOnStateChanges, true);
    }

    // A line with problems still gives a record: what could be read, defaults for the rest,
    // and no message in the middle of a paste.
    void deserializingWithErrorsStillGivesARecord()
    {
        TestServices t;
        const HostRecord h = deserializeHost(t.services, u"10.0.0.1\tpc\taa-bb\tyes"_s);
        QCOMPARE(h.ipAddress, u"10.0.0.1"_s);
        QCOMPARE(h.hostName, u"pc"_s);
        QCOMPARE(h.macAddress, u"aa-bb"_s);
        QCOMPARE(h.isDynamicHost, HostRecord{}.isDynamicHost);
        QCOMPARE(h.iconFile, HostRecord{}.iconFile);
        QCOMPARE(h.timer[1], WakeDay{});
        QVERIFY(t.prompts.messages.isEmpty());
        const HostRecord whole = deserializeHost(t.services, hostTextLine(sampleHost()));
        // Comparing the two lines checks every written column of the round trip at once.
        QCOMPARE(hostTextLine(whole), hostTextLine(sampleHost()));
    }

    void serializingAHostOutsideTheTableIsReported()
    {
        TestServices t;
        HostTable table;
        // Index 3 lies outside the table. The caller gets an empty line, and the user gets exactly
        // one message.
        QVERIFY(serializeHost(t.services, table, 3).isEmpty());
        QCOMPARE(t.prompts.messages.size(), 1);
        QVERIFY(t.prompts.messages.first().text.contains(u"SerializeHost()@0"_s));
    }
};

QTEST_GUILESS_MAIN(TestHostTextLine)
#include "tst_hosttextline.moc"
