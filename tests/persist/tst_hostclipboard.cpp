/*
 * Tests copying selected hosts to the clipboard as text and pasting such text back into a
 * registry. The clipboard is a plain string in the recording prompts, so a test can set it, run
 * one call and compare it. Hosts pasted into a table are matched by MAC address, which is why the
 * generated hosts have distinct ones.
 */
#include "core/hostregistry.h"
#include "fileformats/hostclipboard.h"
#include "fileformats/hosttextline.h"
#include "support/testservices.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {
struct Tables
{
    HostInventory inventory;
    HostRegistry registry;

    explicit Tables(TestServices& t, int hosts = 0) : registry(inventory, t.services)
    {
        for (int n = 0; n < hosts; ++n) {
            HostRecord h;
            h.hostName = u"host %1"_s.arg(n);
            h.ipAddress = u"10.0.0.%1"_s.arg(n + 1);
            h.macAddress = u"00:00:00:00:00:0%1"_s.arg(n);
            registry.addHost(h, true);
        }
    }
};
} // namespace

class TestHostClipboard : public QObject
{
    Q_OBJECT

private slots:
    void copyListsTheSelectionFromLastToFirst()
    {
        TestServices t;
        Tables tables(t, 4);
        const HostTable& hosts = tables.inventory.hostTable;
        // The selection is walked backwards, giving 0, 3, 0, 2. The repeated index is copied
        // twice, and no line break follows the last host.
        copySelectedHostsToClipboard(t.services, hosts, {2, 0, 3, 0});
        QCOMPARE(t.prompts.clipboard, u"#Dornquill Hosts\r\n"_s + hostTextLine(hosts.at(0)) + u"\r\n"_s +
                                          hostTextLine(hosts.at(3)) + u"\r\n"_s + hostTextLine(hosts.at(0)) +
                                          u"\r\n"_s + hostTextLine(hosts.at(2)));
    }

    void copyWithNothingSelectedEmptiesTheClipboard()
    {
        TestServices t;
        Tables tables(t, 2);
        t.prompts.clipboard = u"something"_s;
        copySelectedHostsToClipboard(t.services, tables.inventory.hostTable, {});
        QCOMPARE(t.prompts.clipboard, QString());
    }

    void copyOfAnIndexOutsideTheTableIsReported()
    {
        TestServices t;
        Tables tables(t, 2);
        t.prompts.clipboard = u"kept"_s;
        // Index 0 is valid, but 7 is not in a table of two, and one bad index keeps the whole copy
        // from reaching the clipboard.
        copySelectedHostsToClipboard(t.services, tables.inventory.hostTable, {0, 7});
        QCOMPARE(t.prompts.clipboard, u"kept"_s);
        QCOMPARE(t.prompts.messages.size(), 1);
        QVERIFY(t.prompts.messages.first().text.contains(u"CopySelectedHostsToClipboard@0"_s));
    }

    void pasteAddsToAnotherFileAndReplacesInTheSame()
    {
        TestServices t;
        Tables source(t, 5);
        copySelectedHostsToClipboard(t.services, source.inventory.hostTable, {1, 2, 4});

        // This table holds just host 0, whose MAC address is not among the copied ones, so three
        // hosts are added to one. Copying reversed the order, so host 1 comes last, at index 3.
        Tables other(t, 1);
        pasteValidHostsFromClipboard(t.services, other.registry);
        QCOMPARE(other.inventory.hostCount, 4);
        QCOMPARE(other.inventory.hostTable.at(3).hostName, u"host 1"_s);

        // The clipboard still has the old name. Pasting finds the same MAC addresses, so the count
        // stays 5 and the name at index 2 returns to "host 2".
        source.inventory.hostTable[2].hostName = u"renamed"_s;
        pasteValidHostsFromClipboard(t.services, source.registry);
        QCOMPARE(source.inventory.hostCount, 5);
        QCOMPARE(source.inventory.hostTable.at(2).hostName, u"host 2"_s);
        QVERIFY(t.prompts.messages.isEmpty());
    }

    void pasteIgnoresOtherTexts_data()
    {
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<int>("added");

        // A complete host line whose MAC address matches neither host already in the table, so
        // accepting it raises the count by one.
        const QString line = u"10.0.0.9\tnine\taa-bb-cc"_s;
        QTest::newRow("host lines") << u"#Dornquill Hosts\r\n"_s + line << 1;
        QTest::newRow("empty clipboard") << QString() << 0;
        // The first line must match exactly: a trailing blank or another letter case makes the
        // paste do nothing.
        QTest::newRow("first line followed by a blank") << u"#Dornquill Hosts \r\n"_s + line << 0;
        QTest::newRow("first line in other letter case") << u"#dornquill hosts\r\n"_s + line << 0;
        QTest::newRow("plain text") << line << 0;
        QTest::newRow("line without MAC address") << u"#Dornquill Hosts\r\n10.0.0.9\tnine\t"_s << 0;
        QTest::newRow("line without name") << u"#Dornquill Hosts\r\n10.0.0.9\t\taa-bb-cc"_s << 0;
        QTest::newRow("line without IP address") << u"#Dornquill Hosts\r\n\tnine\taa-bb-cc"_s << 0;
        QTest::newRow("comment and empty lines") << u"#Dornquill Hosts\r\n# note\r\n\r\n"_s + line << 1;
    }

    void pasteIgnoresOtherTexts()
    {
        QFETCH(QString, clipboard);
        TestServices t;
        Tables tables(t, 2);
        t.prompts.clipboard = clipboard;
        pasteValidHostsFromClipboard(t.services, tables.registry);
        // Takes off the two hosts that were there before the paste.
        QTEST(tables.inventory.hostCount - 2, "added");
        QVERIFY(t.prompts.messages.isEmpty());
    }
};

// The test class is defined in this source file, so its moc output has to be included below.
QTEST_GUILESS_MAIN(TestHostClipboard)
#include "tst_hostclipboard.moc"
