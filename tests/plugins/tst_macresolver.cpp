/*
 * Checks how a MAC address is turned into a manufacturer's name, first on OuiIndex alone and then
 * through the built plug-in. The index tests feed it short registry texts, or a whole folder, and
 * compare lookup() with the expected name; an empty expected text means that nothing may be found.
 * The plug-in tests put the library and an oui.txt into a fixture before the framework starts,
 * then ask by command name or straight through the plug-in's interface. Each test builds its own
 * index or fixture, so no entry carries over from one to the next.
 */
#include "macresolver/ouiindex.h"
#include "pluginhost/api/iplugin.h"
#include "pluginhost/pluginsfixture.h"

#include <QPluginLoader>

#include <QTest>

namespace {
// Registry excerpts in the published layout, each named for what it shows.
const QByteArray CrLfRegistry = "OUI/MA-L\t\t\tOrganization\r\n\r\n"
                                "00-0C-29   (hex)\t\tVMware, Inc.\r\n"
                                "000C29     (base 16)\t\tVMware, Inc.\r\n"
                                "\t\t\t\t3401 Hillview Avenue\r\n\r\n"
                                "AA-BB-CC   (hex)\t\tPrivate\r\n"
                                "AABBCC     (base 16)\t\t \r\n";
// The key 12AB34 appears first inside an address line of another entry.
const QByteArray KeyInAddressLine = "00-11-22   (hex)\t\tFirst Org\n"
                                    "001122     (base 16)\t\tFirst Org\n"
                                    "\t\t\t\tSuite 12AB34 Main Street\n\n"
                                    "12-AB-34   (hex)\t\tSecond Org\n"
                                    "12AB34     (base 16)\t\tSecond Org\n";
// One key with two owners, so the answer shows which of the two entries was kept.
const QByteArray DuplicatedKey = "08-00-20   (hex)\t\tOld Name\n"
                                 "080020     (base 16)\t\tOld Name\n\n"
                                 "08-00-20   (hex)\t\tNew Name\n"
                                 "080020     (base 16)\t\tNew Name\n";
// This text and the next two share the first six digits, 70B3D5, and differ in how many further
// digits they fix.
const QByteArray MaLarge = "70-B3-D5   (hex)\t\tIEEE Registration Authority\n"
                           "70B3D5     (base 16)\t\tIEEE Registration Authority\n";
// The range B00000-BFFFFF fixes one digit more, so the entry stands for the seven-digit prefix
// 70B3D5B.
const QByteArray MaMedium = "70-B3-D5   (hex)\t\tMedium Block Org\n"
                            "B00000-BFFFFF     (base 16)\t\tMedium Block Org\n";
// BC2000-BC2FFF fixes three digits more, which gives the prefix 70B3D5BC2; it lies inside the
// medium block above.
const QByteArray MaSmall = "70-B3-D5   (hex)\t\tSmall Block Org\n"
                           "BC2000-BC2FFF     (base 16)\t\tSmall Block Org\n";
} // namespace

// The manufacturer look-up: the registry index on excerpts and on Debian's
// full registry, and the plug-in loaded by the real framework.
class TestMacResolver : public QObject
{
    Q_OBJECT

private slots:
    // Separators, letter case and blanks must not matter, but the number of digits must: twelve,
    // no more and no less.
    void spellingsOfOneAddress_data()
    {
        QTest::addColumn<QString>("mac");
        QTest::addColumn<QString>("manufacturer");
        const QString vmware = QStringLiteral("VMware, Inc.");
        QTest::newRow("dashes") << QStringLiteral("00-0C-29-AB-CD-EF") << vmware;
        QTest::newRow("colons lower case") << QStringLiteral("00:0c:29:ab:cd:ef") << vmware;
        QTest::newRow("bare") << QStringLiteral("000C29ABCDEF") << vmware;
        QTest::newRow("blanks around and inside") << QStringLiteral("  000C 29AB CDEF ") << vmware;
        QTest::newRow("dots") << QStringLiteral("000c.29ab.cdef") << vmware;
        // The first six digits are a listed key, yet an incomplete address must get no answer.
        QTest::newRow("eleven digits") << QStringLiteral("000C29ABCDE") << QString();
        QTest::newRow("thirteen digits") << QStringLiteral("000C29ABCDEF0") << QString();
        QTest::newRow("empty") << QString() << QString();
        // One above the listed key 000C29, so a near miss must not match.
        QTest::newRow("key not listed") << QStringLiteral("00-0C-2A-00-00-01") << QString();
        // The "(hex)" line of AABBCC says "Private" while its "(base 16)" line has a single blank
        // as the owner. The expected blank shows that the name comes from the second line, and
        // that a listed key without an owner differs from an unlisted one, which gives an empty
        // text.
        QTest::newRow("blank owner answers one blank")
            << QStringLiteral("AA:BB:CC:00:00:01") << QStringLiteral(" ");
    }
    void spellingsOfOneAddress()
    {
        QFETCH(QString, mac);
        QFETCH(QString, manufacturer);
        OuiIndex index;
        index.addRegistryText(CrLfRegistry);
        QCOMPARE(index.lookup(mac), manufacturer);
    }

    // The text "Suite 12AB34" in the first entry's address must not be taken for the key 12AB34. A
    // wrong match would show in the name or in the count of two.
    void onlyEntryLinesCount()
    {
        OuiIndex index;
        index.addRegistryText(KeyInAddressLine);
        QCOMPARE(index.lookup(QStringLiteral("12AB34000000")), QStringLiteral("Second Org"));
        QCOMPARE(index.lookup(QStringLiteral("001122000000")), QStringLiteral("First Org"));
        QCOMPARE(index.size(), 2);
    }

    void duplicatedKeyKeepsTheFirstEntry()
    {
        OuiIndex index;
        index.addRegistryText(DuplicatedKey);
        QCOMPARE(index.lookup(QStringLiteral("08:00:20:01:02:03")), QStringLiteral("Old Name"));
    }

    void longestPrefixWins_data()
    {
        QTest::addColumn<QString>("mac");
        QTest::addColumn<QString>("manufacturer");
        // The last six digits, BC2001, lie in the small range, in the medium range and under the
        // large prefix at once; the nine-digit prefix has to win.
        QTest::newRow("MA-S block") << QStringLiteral("70:B3:D5:BC:20:01")
                                    << QStringLiteral("Small Block Org");
        // B10000 is in the medium range but outside BC2000-BC2FFF.
        QTest::newRow("MA-M block") << QStringLiteral("70:B3:D5:B1:00:00")
                                    << QStringLiteral("Medium Block Org");
        // BC3000 is the first address after the small block, so the answer falls back to the
        // medium block around it.
        QTest::newRow("MA-M around a MA-S block")
            << QStringLiteral("70:B3:D5:BC:30:00") << QStringLiteral("Medium Block Org");
        // A00000 lies below B00000, so only the six-digit prefix is left to match.
        QTest::newRow("MA-L outside both")
            << QStringLiteral("70:B3:D5:A0:00:00") << QStringLiteral("IEEE Registration Authority");
    }
    void longestPrefixWins()
    {
        QFETCH(QString, mac);
        QFETCH(QString, manufacturer);
        OuiIndex index;
        // Any order of reading: the length of the prefix decides.
        index.addRegistryText(MaSmall);
        index.addRegistryText(MaLarge);
        index.addRegistryText(MaMedium);
        QCOMPARE(index.lookup(mac), manufacturer);
    }

    void debianRegistry()
    {
        OuiIndex index;
        if (!index.loadFolder(QStringLiteral("/usr/share/ieee-data")))
            QSKIP("the package ieee-data is not installed");
        // A lower bound rather than an exact count, because the installed registry grows with its
        // package.
        QVERIFY(index.size() > 30000);
        QCOMPARE(index.lookup(QStringLiteral("00:0C:29:12:34:56")), QStringLiteral("VMware, Inc."));
        // This name belongs to a block below the six-digit prefix, so it is found only if the
        // registries of the smaller blocks were read as well.
        QCOMPARE(index.lookup(QStringLiteral("70:B3:D5:AB:C0:00")),
                 QStringLiteral("BKM-Micronic Richtfunkanlagen GmbH"));
        QVERIFY(index.generated().isValid());
    }

    // The excerpt has to lie in the fixture's folder before the framework starts; the look-ups
    // afterwards show which registry the plug-in reads.
    void pluginAnswersThroughTheFramework()
    {
        PluginsFixture f;
        QVERIFY(f.add(QStringLiteral(ZUVO_MACRESOLVER_PLUGIN)));
        QVERIFY(f.addText(QStringLiteral("oui.txt"), CrLfRegistry));
        QVERIFY(f.host.startPluginFramework());
        QVERIFY(f.host.isPluginInstalled(QStringLiteral("DornquillMacResolver.cMacResolver")));
        // The copy beside the plug-in is used, not the system's registry.
        QCOMPARE(f.host.runTextCommand(QStringLiteral("DornquillMacResolver.GetManufacturer"),
                                       QStringLiteral("00-0c-29-00-00-01")),
                 QStringLiteral("VMware, Inc."));
        // The excerpt has no entry for this prefix, so the answer must stay empty.
        QCOMPARE(f.host.runTextCommand(QStringLiteral("DornquillMacResolver.GetManufacturer"),
                                       QStringLiteral("00:1B:21:00:00:01")),
                 QString());
        const QString version = f.host.pluginInformation(0, true);
        QVERIFY2(version.contains(
                     QStringLiteral("Quorvel Mac Resolver Plugin - ZUVO MAC resolver v. 1.0.1 (Build: ")),
                 qPrintable(version));
        // oui.txt was written during this test, so today's date in UTC is expected, with an
        // English month name whatever the locale of the machine.
        QVERIFY2(version.contains(
                     QStringLiteral(" [Database generated ") +
                     QLocale(QLocale::English)
                         .toString(QDateTime::currentDateTimeUtc().date(), QStringLiteral("d MMMM yyyy")) +
                     QLatin1Char(']')),
                 qPrintable(version));
    }

    void foreignCallsAreIgnored()
    {
        PluginsFixture f;
        QVERIFY(f.add(QStringLiteral(ZUVO_MACRESOLVER_PLUGIN)));
        QVERIFY(f.addText(QStringLiteral("oui.txt"), CrLfRegistry));
        QVERIFY(f.host.startPluginFramework());
        // Loaded here directly to call the plug-in's interface with arguments that do not pass
        // through runTextCommand().
        QPluginLoader loader(f.folder + QStringLiteral("/zuvo_macresolver.so"));
        auto* plugin = qobject_cast<IPlugin*>(loader.instance());
        QVERIFY(plugin);
        // A marker value: if the plug-in answered either call below, this text would be replaced.
        // The first call passes a bare text instead of a list, the second a list that starts with
        // a number.
        QVariant result = QStringLiteral("untouched");
        plugin->fExecuteAction(PluginAction::RunCommand, QStringLiteral("000C29000000"), result);
        plugin->fExecuteAction(PluginAction::RunCommand, QVariantList{42, QStringLiteral("000C29000000")},
                               result);
        QCOMPARE(result.toString(), QStringLiteral("untouched"));
        // False is the answer of a plug-in that has no options dialog to show.
        QVERIFY(!plugin->fDoPluginConfiguration());
    }
};

// No test here needs a window, so the program runs without a display.
QTEST_GUILESS_MAIN(TestMacResolver)
#include "tst_macresolver.moc"
