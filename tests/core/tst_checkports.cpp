/*
 * Tests reading a typed list of ports and writing it back as text. Each row goes through
 * parseCheckPorts, and accepted rows also through readCheckPorts and formatCheckPorts, so the
 * three must agree with each other.
 */
#include "core/checkports.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestCheckPorts : public QObject
{
    Q_OBJECT

private slots:
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QList<quint16>>("ports");
        QTest::newRow("empty") << QString() << true << QList<quint16>{};
        QTest::newRow("blanks") << u"  "_s << true << QList<quint16>{};
        QTest::newRow("three") << u"22,3389,445"_s << true << QList<quint16>{22, 3389, 445};
        // Blanks and commas separate alike, in any mixture, and the comma at the end adds no empty
        // port.
        QTest::newRow("blanks and commas") << u" 22 , 3389  445,"_s << true << QList<quint16>{22, 3389, 445};
        // A repeated port is kept once, at its first place.
        QTest::newRow("repeated once") << u"22,22,80"_s << true << QList<quint16>{22, 80};
        QTest::newRow("limits") << u"1,65535"_s << true << QList<quint16>{1, 65535};
        QTest::newRow("zero") << u"0"_s << false << QList<quint16>{};
        // One above the largest quint16. It must be refused before it is narrowed, or it would
        // turn into 0.
        QTest::newRow("too large") << u"65536"_s << false << QList<quint16>{};
        // One bad word refuses the whole text; the valid 22 is not kept.
        QTest::newRow("word") << u"22,ssh"_s << false << QList<quint16>{};
        QTest::newRow("sign") << u"+22"_s << false << QList<quint16>{};
        QTest::newRow("negative") << u"-22"_s << false << QList<quint16>{};
        QTest::newRow("range") << u"20-22"_s << false << QList<quint16>{};
        QTest::newRow("sixteen") << u"1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16"_s << true
                                 << QList<quint16>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
        // One port over the limit of sixteen refuses the list instead of cutting it short.
        QTest::newRow("seventeen") << u"1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17"_s << false
                                   << QList<quint16>{};
    }

    void parse()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(QList<quint16>, ports);
        QList<quint16> parsed{7}; // untouched when the text is refused
        QCOMPARE(parseCheckPorts(text, parsed), valid);
        QCOMPARE(parsed, valid ? ports : QList<quint16>{7});
        if (valid) {
            QCOMPARE(readCheckPorts(text), ports);
            // Round trip: what formatCheckPorts writes must read back as the same ports in the
            // same order.
            QList<quint16> again;
            QVERIFY(parseCheckPorts(formatCheckPorts(ports), again));
            QCOMPARE(again, ports);
        }
    }

    void formatsWithCommas()
    {
        QCOMPARE(formatCheckPorts({22, 3389, 445}), u"22,3389,445"_s);
        QCOMPARE(formatCheckPorts({}), QString());
    }
};

QTEST_GUILESS_MAIN(TestCheckPorts)
#include "tst_checkports.moc"
