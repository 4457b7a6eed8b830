/*
 * Checks the text of a scan result in both directions. formatScanLine() joins name, MAC and
 * address into one line, parseScanLine() splits such a line or gives an empty optional, and
 * recordOfScanLine() makes a HostRecord from the parts. The check of the MAC's length stands apart
 * from the parsing, so a line with an unknown MAC still counts as readable.
 */
#include "lang/language.h"
#include "scanner/scanresultline.h"

#include <QTest>

// The result line of a found host and the record Save File makes of it.
class TestScanResultLine : public QObject
{
    Q_OBJECT

private slots:
    void formatsFoundLine();
    void splitsLine_data();
    void splitsLine();
    void recordOfLine_data();
    void recordOfLine();
    void macLengthDecidesTheQuestion_data();
    void macLengthDecidesTheQuestion();

private:
    // No language file is loaded, so the tests rely on the built-in texts such as "Found: ".
    // Formatting and parsing need the same object, because the prefix comes from it.
    Language m_lang;
};

void TestScanResultLine::formatsFoundLine()
{
    const ScanLine line{QStringLiteral("pc1"), QStringLiteral("00:11:22:AA:BB:CC"),
                        QStringLiteral("192.168.1.5")};
    // The text goes there and back: the line is formatted, compared letter by letter, then parsed
    // again, and all three parts must come out as they went in.
    const QString text = formatScanLine(m_lang, line);
    QCOMPARE(text, QStringLiteral("Found: pc1 (00:11:22:AA:BB:CC / 192.168.1.5)"));
    QCOMPARE(withoutFoundPrefix(m_lang, text), QStringLiteral("pc1 (00:11:22:AA:BB:CC / 192.168.1.5)"));
    const std::optional<ScanLine> back = parseScanLine(m_lang, text);
    QVERIFY(back);
    QCOMPARE(back->name, line.name);
    QCOMPARE(back->macAddress, line.macAddress);
    QCOMPARE(back->address, line.address);
}

void TestScanResultLine::splitsLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("readable");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("mac");
    QTest::addColumn<QString>("address");

    const QString mac = QStringLiteral("00:11:22:AA:BB:CC");
    QTest::newRow("found line") << QStringLiteral("Found: pc1 (00:11:22:AA:BB:CC / 192.168.1.5)") << true
                                << QStringLiteral("pc1") << mac << QStringLiteral("192.168.1.5");
    QTest::newRow("edited, no prefix") << QStringLiteral("pc1 (00:11:22:AA:BB:CC / 192.168.1.5)") << true
                                       << QStringLiteral("pc1") << mac << QStringLiteral("192.168.1.5");
    QTest::newRow("MAC unknown") << QStringLiteral("Found: 192.168.1.7 (??? / 192.168.1.7)") << true
                                 << QStringLiteral("192.168.1.7") << QStringLiteral("???")
                                 << QStringLiteral("192.168.1.7");
    // A "/" early in the name must not be taken for the MAC's end.
    QTest::newRow("slash in name") << QStringLiteral("lab/pc2 (00:11:22:AA:BB:CC / 192.168.1.6)") << true
                                   << QStringLiteral("lab/pc2") << mac << QStringLiteral("192.168.1.6");
    // Blanks around the parts are dropped, and the slash needs none beside it: the parts here are
    // still pc1, the full MAC and 192.168.1.5.
    QTest::newRow("blanks anywhere") << QStringLiteral("  pc1   (  00:11:22:AA:BB:CC/192.168.1.5  )  ")
                                     << true << QStringLiteral("pc1") << mac << QStringLiteral("192.168.1.5");
    // This row and the next two each lack one of the three marks: "(", "/" and ")". The empty
    // strings only fill the columns; splitsLine() returns before comparing them.
    QTest::newRow("no opening parenthesis") << QStringLiteral("pc1 00:11:22:AA:BB:CC / 192.168.1.5)") << false
                                            << QString() << QString() << QString();
    QTest::newRow("no slash") << QStringLiteral("pc1 (00:11:22:AA:BB:CC 192.168.1.5)") << false << QString()
                              << QString() << QString();
    QTest::newRow("no closing parenthesis") << QStringLiteral("pc1 (00:11:22:AA:BB:CC / 192.168.1.5") << false
                                            << QString() << QString() << QString();
    QTest::newRow("error line") << QStringLiteral("Error: No NIC Found!") << false << QString() << QString()
                                << QString();
    QTest::newRow("empty") << QString() << false << QString() << QString() << QString();
}

void TestScanResultLine::splitsLine()
{
    QFETCH(QString, line);
    QFETCH(bool, readable);
    const std::optional<ScanLine> parsed = parseScanLine(m_lang, line);
    // Compared before the parts are read, since an empty optional has none.
    QCOMPARE(parsed.has_value(), readable);
    if (!readable)
        return;
    QTEST(parsed->name, "name");
    QTEST(parsed->macAddress, "mac");
    QTEST(parsed->address, "address");
}

void TestScanResultLine::recordOfLine_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("subnet");
    QTest::newRow("scanned address") << QStringLiteral("192.168.1.5") << QStringLiteral("192.168.1.0");
    QTest::newRow("edited to another network") << QStringLiteral("10.0.7.9") << QStringLiteral("10.0.7.0");
    // A text that is no address has no subnet of its own, so the record takes the scanned network
    // given as the second argument.
    QTest::newRow("edited to no address") << QStringLiteral("pc1.lan") << QStringLiteral("192.168.1.0");
}

void TestScanResultLine::recordOfLine()
{
    QFETCH(QString, address);
    const HostRecord record = recordOfScanLine(
        {QStringLiteral("pc1"), QStringLiteral("00:11:22:AA:BB:CC"), address}, QStringLiteral("192.168.1.0"));
    QCOMPARE(record.hostName, QStringLiteral("pc1"));
    QCOMPARE(record.ipAddress, address);
    QCOMPARE(record.macAddress, QStringLiteral("00:11:22:AA:BB:CC"));
    QTEST(record.subnetAddress, "subnet");
    // The remaining fields do not depend on the line: a /24 mask, no groups, no flags set, and the
    // host offline.
    QCOMPARE(record.subnetMask, QStringLiteral("255.255.255.0"));
    QVERIFY(!record.isDynamicHost);
    QVERIFY(!record.wakeOnAlarm);
    QVERIFY(record.groups.isEmpty());
    // The cast is there because QCOMPARE wants the same type on both sides.
    QCOMPARE(record.state, qint32(StateOffline));
}

// A full MAC has 17 characters, six pairs of digits and five separators. The other rows have 16,
// 12, 3 and none, and each of them must be turned down.
void TestScanResultLine::macLengthDecidesTheQuestion_data()
{
    QTest::addColumn<QString>("mac");
    QTest::addColumn<bool>("valid");
    QTest::newRow("colons") << QStringLiteral("00:11:22:AA:BB:CC") << true;
    QTest::newRow("unknown") << QStringLiteral("???") << false;
    QTest::newRow("one digit short") << QStringLiteral("00:11:22:AA:BB:C") << false;
    QTest::newRow("without separators") << QStringLiteral("001122AABBCC") << false;
    QTest::newRow("empty") << QString() << false;
}

void TestScanResultLine::macLengthDecidesTheQuestion()
{
    QFETCH(QString, mac);
    QTEST(hasValidMacLength(mac), "valid");
}

QTEST_GUILESS_MAIN(TestScanResultLine)
#include "tst_scanresultline.moc"
