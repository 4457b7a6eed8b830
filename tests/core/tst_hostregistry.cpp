#include "core/hostregistry.h"
#include "core/listseam.h"
#include "core/statetexts.h"
#include "support/testservices.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {
HostRecord host(const QString& name, const QString& mac, const QString& ip = QStringLiteral("192.168.1.10"))
{
    HostRecord h;
    h.HostName = name;
    h.MACAddress = mac;
    h.IPAddress = ip;
    return h;
}

class RecordingLists : public ListSeam
{
public:
    int hostRefreshes = 0;
    int groupRefreshes = 0;
    int hostSelectionClears = 0;
    QStringList entries;
    QList<int> selectedRows{-1};

    void RefreshHostList() override { ++hostRefreshes; }
    void RefreshGroupList(bool) override { ++groupRefreshes; }
    void clearHostSelection() override { ++hostSelectionClears; }
    QStringList groupEntries() const override { return entries; }
    void selectGroupEntries(const QList<int>& rows) override { selectedRows = rows; }
};
} // namespace

class TestHostRegistry : public QObject
{
    Q_OBJECT

private slots:
    void emptyTablesHoldOneBlankSlot()
    {
        HostInventory inventory;
        QCOMPARE(inventory.HostTable.size(), 1);
        QVERIFY(inventory.HostTable.at(0).isBlank());
        QCOMPARE(inventory.HostCount, 0);
        QCOMPARE(inventory.GroupTable.size(), 1);
        QVERIFY(inventory.GroupTable.at(0).GroupName.isEmpty());
    }

    void addFillsDefaults()
    {
        TestServices t;
        HostInventory inventory;
        HostRegistry registry(inventory, t.services);
        HostRecord h;
        h.IPAddress = QStringLiteral("192.168.1.0");
        registry.fAddHost(h, true);
        const HostRecord& stored = inventory.HostTable.at(0);
        QCOMPARE(stored.MACAddress, QStringLiteral("No mac address"));
        QCOMPARE(stored.IPAddress, QStringLiteral("0.0.0.0"));
        QCOMPARE(stored.HostName, QStringLiteral("0.0.0.0"));
        QCOMPARE(stored.IconFile, QStringLiteral("workstation_on.ico"));
        QCOMPARE(stored.SubnetMask, QString()); // no guess for 0.0.0.0
        QCOMPARE(stored.SubnetAddress, QStringLiteral("255.255.255.255"));
        QVERIFY(stored.NeedsRedraw);
        QCOMPARE(h.HostName, stored.HostName); // the defaults are written back into the argument
        QVERIFY(t.logged(QStringLiteral("Debug: modMain::fAddHost() hostName = ")));
    }

    void addGuessesMaskAndKeepsGivenValues()
    {
        TestServices t;
        HostInventory inventory;
        HostRegistry registry(inventory, t.services);
        HostRecord h = host(QString(), QStringLiteral("00:11:22:33:44:55"), QStringLiteral("10.1.2.3"));
        h.IconFile = QStringLiteral("server.ico");
        registry.fAddHost(h, true);
        QCOMPARE(inventory.HostTable.at(0).HostName, QStringLiteral("10.1.2.3"));
        QCOMPARE(inventory.HostTable.at(0).SubnetMask, QStringLiteral("255.0.0.0"));
        QCOMPARE(inventory.HostTable.at(0).IconFile, QStringLiteral("server.ico"));
    }

    void slotsAndCounts()
    {
        TestServices t;
        HostInventory inventory;
        HostRegistry registry(inventory, t.services);
        HostRecord a = host(QStringLiteral("a"), QStringLiteral("aa"));
        registry.fAddHost(a, true);
        QCOMPARE(inventory.HostTable.size(), 1);
        QCOMPARE(inventory.HostCount, 1);
        HostRecord b = host(QStringLiteral("b"), QStringLiteral("bb"));
        registry.fAddHost(b, true);
        QCOMPARE(inventory.HostTable.size(), 2);
        QCOMPARE(inventory.HostCount, 2);
        QCOMPARE(inventory.HostTable.at(1).HostName, QStringLiteral("b"));
    }

    void macKeyIgnoresCase_data()
    {
        QTest::addColumn<bool>("overwrite");
        QTest::addColumn<QString>("expectedName");
        QTest::newRow("overwrite replaces") << true << QStringLiteral("second");
        QTest::newRow("no overwrite drops") << false << QStringLiteral("first");
    }
    void macKeyIgnoresCase()
    {
        QFETCH(bool, overwrite);
        QFETCH(QString, expectedName);
        TestServices t;
        HostInventory inventory;
        HostRegistry registry(inventory, t.services);
        HostRecord first = host(QStringLiteral("first"), QStringLiteral("00:AA:bb:cc:dd:ee"));
        HostRecord second = host(QStringLiteral("second"), QStringLiteral("00:aa:BB:CC:DD:EE"));
        registry.fAddHost(first, true);
        registry.fAddHost(second, overwrite);
        QCOMPARE(inventory.HostCount, 1);
        QCOMPARE(inventory.HostTable.at(0).HostName, expectedName);
    }

    void separatorsMakeDifferentKeys()
    {
        TestServices t;
        HostInventory inventory;
        HostRegistry registry(inventory, t.services);
        HostRecord colon = host(QStringLiteral("colon"), QStringLiteral("00:11:22:33:44:55"));
        HostRecord dash = host(QStringLiteral("dash"), QStringLiteral("00-11-22-33-44-55"));
        registry.fAddHost(colon, true);
        registry.fAddHost(dash, true);
        QCOMPARE(inventory.HostCount, 2);
    }

    void hostsWithoutMacShareOneKey()
    {
        TestServices t;
        HostInventory inventory;
        HostRegistry registry(inventory, t.services);
        HostRecord a = host(QStringLiteral("a"), QString());
        HostRecord b = host(QStringLiteral("b"), QString());
        registry.fAddHost(a, true);
        registry.fAddHost(b, true);
        QCOMPARE(inventory.HostCount, 1);
        QCOMPARE(inventory.HostTable.at(0).HostName, QStringLiteral("b"));
    }

    void invalidAddressesBecomeZero_data()
    {
        QTest::addColumn<QString>("ip");
        QTest::newRow("last part 0") << QStringLiteral("192.168.1.0");
        QTest::newRow("three parts") << QStringLiteral("192.168.1");
        QTest::newRow("name") << QStringLiteral("pc-kitchen");
        QTest::newRow("first part 0") << QStringLiteral("0.1.2.3");
    }
    void invalidAddressesBecomeZero()
    {
        QFETCH(QString, ip);
        TestServices t;
        HostInventory inventory;
        HostRegistry registry(inventory, t.services);
        HostRecord h = host(QString(), QStringLiteral("m"), ip);
        registry.fAddHost(h, true);
        QCOMPARE(inventory.HostTable.at(0).IPAddress, QStringLiteral("0.0.0.0"));
        QCOMPARE(inventory.HostTable.at(0).HostName, QStringLiteral("0.0.0.0"));
    }

    void manufacturerFromResolver()
    {
        TestServices t;
        HostInventory inventory;
        HostRegistry registry(inventory, t.services);
        registry.setManufacturerLookup([](const QString& mac) {
            return mac.startsWith(QLatin1String("00:00:0c")) ? QStringLiteral("Cisco") : QString();
        });
        HostRecord known = host(QStringLiteral("k"), QStringLiteral("00:00:0c:01:02:03"));
        HostRecord unknown = host(QStringLiteral("u"), QStringLiteral("02:00:00:00:00:01"));
        HostRecord noMac = host(QStringLiteral("n"), QString());
        noMac.Manufacturer = QStringLiteral("given");
        registry.fAddHost(known, true);
        registry.fAddHost(unknown, true);
        registry.fAddHost(noMac, true);
        QCOMPARE(inventory.HostTable.at(0).Manufacturer, QStringLiteral("Cisco"));
        QCOMPARE(inventory.HostTable.at(1).Manufacturer, QStringLiteral("Unknown"));
        QCOMPARE(inventory.HostTable.at(2).Manufacturer, QStringLiteral("given"));
    }

    void failingResolverReportsAndStops()
    {
        TestServices t;
        HostInventory inventory;
        HostRegistry registry(inventory, t.services);
        registry.setManufacturerLookup(
            [](const QString&) -> QString { throw std::runtime_error("resolver down"); });
        HostRecord h = host(QStringLiteral("h"), QStringLiteral("aa"));
        registry.fAddHost(h, true);
        QCOMPARE(inventory.HostCount, 0);
        QCOMPARE(t.prompts.messages.size(), 1);
        QVERIFY(t.prompts.messages.at(0).text.contains(QLatin1String("AddHost()@1")));
        QVERIFY(t.prompts.messages.at(0).text.contains(QLatin1String("resolver down")));
    }

    void removeShiftsAndCounts()
    {
        TestServices t;
        HostInventory inventory;
        HostRegistry registry(inventory, t.services);
        for (const char* name : {"a", "b", "c"}) {
            HostRecord h = host(QString::fromLatin1(name), QString::fromLatin1(name));
            registry.fAddHost(h, true);
        }
        QVERIFY(registry.fRemoveHost(2));
        QCOMPARE(inventory.HostTable.size(), 2);
        QCOMPARE(inventory.HostCount, 2);
        QVERIFY(registry.fRemoveHost(0));
        QCOMPARE(inventory.HostTable.at(0).HostName, QStringLiteral("b"));
        QCOMPARE(registry.fFindHostByMac(QStringLiteral("B")), 0);
        QCOMPARE(registry.fFindHostByMac(QStringLiteral("a")), -1);
        QVERIFY(registry.fRemoveHost(0));
        QCOMPARE(inventory.HostTable.size(), 1);
        QVERIFY(inventory.HostTable.at(0).isBlank());
        QCOMPARE(inventory.HostCount, 0);
    }

    void removeOutOfRangeReports()
    {
        TestServices t;
        HostInventory inventory;
        HostRegistry registry(inventory, t.services);
        QVERIFY(!registry.fRemoveHost(5));
        QCOMPARE(t.prompts.messages.size(), 1);
        QVERIFY(t.prompts.messages.at(0).text.contains(QLatin1String("RemoveHost()@2")));
    }

    // Whatever the list order and however many items a host has, exactly the selected hosts go.
    void deleteRemovesExactlyTheSelection_data()
    {
        QTest::addColumn<QList<qint32>>("selection");
        QTest::addColumn<QStringList>("remaining");
        QTest::newRow("ascending") << QList<qint32>{1, 3}
                                   << QStringList{QStringLiteral("h0"), QStringLiteral("h2"),
                                                  QStringLiteral("h4")};
        QTest::newRow("sorted other way")
            << QList<qint32>{3, 0, 4} << QStringList{QStringLiteral("h1"), QStringLiteral("h2")};
        QTest::newRow("host in two groups")
            << QList<qint32>{2, 1, 2}
            << QStringList{QStringLiteral("h0"), QStringLiteral("h3"), QStringLiteral("h4")};
        QTest::newRow("everything") << QList<qint32>{4, 3, 2, 1, 0} << QStringList{QString()};
    }
    void deleteRemovesExactlyTheSelection()
    {
        QFETCH(QList<qint32>, selection);
        QFETCH(QStringList, remaining);
        TestServices t;
        HostInventory inventory;
        inventory.CurrentHostsFile = QStringLiteral("/tmp/hosts.xml");
        HostRegistry registry(inventory, t.services);
        RecordingLists lists;
        QStringList saved;
        registry.setListSeam(&lists);
        registry.setHostsFileSaver([&saved](const QString& path) {
            saved.append(path);
            return true;
        });
        for (int i = 0; i < 5; ++i) {
            HostRecord h = host(QStringLiteral("h%1").arg(i), QStringLiteral("m%1").arg(i));
            registry.fAddHost(h, true);
        }
        registry.DeleteHost(selection);
        QStringList names;
        for (const HostRecord& h : inventory.HostTable)
            names.append(h.HostName);
        QCOMPARE(names, remaining);
        QCOMPARE(saved, QStringList{QStringLiteral("/tmp/hosts.xml")});
        QCOMPARE(lists.hostRefreshes, 1);
    }

    void findOnEmptyTable()
    {
        TestServices t;
        HostInventory inventory;
        HostRegistry registry(inventory, t.services);
        QCOMPARE(registry.fFindHostByMac(QString()), 0);
        QCOMPARE(registry.fFindHostByMac(QStringLiteral("x")), -1);
    }

    // Writing a slot directly (as the dialogs do) must not leave the MAC lookup stale.
    void findSeesDirectWrites()
    {
        TestServices t;
        HostInventory inventory;
        HostRegistry registry(inventory, t.services);
        HostRecord a = host(QStringLiteral("a"), QStringLiteral("aa"));
        HostRecord b = host(QStringLiteral("b"), QStringLiteral("bb"));
        registry.fAddHost(a, true);
        registry.fAddHost(b, true);
        QCOMPARE(registry.fFindHostByMac(QStringLiteral("bb")), 1);
        inventory.HostTable[1].MACAddress = QStringLiteral("cc");
        QCOMPARE(registry.fFindHostByMac(QStringLiteral("bb")), -1);
        QCOMPARE(registry.fFindHostByMac(QStringLiteral("CC")), 1);
        inventory.HostTable[0].MACAddress = QStringLiteral("cc");
        QCOMPARE(registry.fFindHostByMac(QStringLiteral("cc")), 0); // the first match wins
    }

    void clearTables()
    {
        TestServices t;
        HostInventory inventory;
        HostRegistry registry(inventory, t.services);
        HostRecord a = host(QStringLiteral("a"), QStringLiteral("aa"));
        registry.fAddHost(a, true);
        inventory.GroupTable.insert(0, GroupRecord{QStringLiteral("Office"), {}, true, {}});
        registry.ClearHostList();
        registry.ClearGroupList();
        QCOMPARE(inventory.HostTable.size(), 1);
        QCOMPARE(inventory.HostTable.at(0).PingTime, QStringLiteral("0"));
        QVERIFY(inventory.HostTable.at(0).isBlank());
        QCOMPARE(inventory.HostCount, 0);
        QCOMPARE(inventory.GroupTable.size(), 1);
        QVERIFY(inventory.GroupTable.at(0).GroupName.isEmpty());
        QVERIFY(!inventory.GroupTable.at(0).WakeOnAlarm);
    }

    void reselectActiveGroups_data()
    {
        QTest::addColumn<QString>("active");
        QTest::addColumn<QList<int>>("selected");
        QTest::newRow("two groups") << QStringLiteral("Office,Lab") << QList<int>{1, 2};
        QTest::newRow("case matters") << QStringLiteral("office") << QList<int>{};
        QTest::newRow("none active keeps list") << QString() << QList<int>{-1};
    }
    void reselectActiveGroups()
    {
        QFETCH(QString, active);
        QFETCH(QList<int>, selected);
        TestServices t;
        HostInventory inventory;
        inventory.ActiveGroups = active;
        HostRegistry registry(inventory, t.services);
        RecordingLists lists;
        lists.entries = {QStringLiteral("All"), QStringLiteral("Lab"), QStringLiteral("Office")};
        registry.setListSeam(&lists);
        registry.fReselectLastActiveGroups();
        QCOMPARE(lists.groupRefreshes, 1);
        QList<int> rows = lists.selectedRows;
        std::sort(rows.begin(), rows.end());
        QCOMPARE(rows, selected);
    }

    void itemKeys()
    {
        QCOMPARE(hostIndexFromItemKey(QStringLiteral("HOST17")), 17);
        QCOMPARE(hostIndexFromItemKey(QStringLiteral("HOST0")), 0);
        QCOMPARE(hostIndexFromItemKey(QStringLiteral("HOST")), -1);
    }

    void stateAndConnectionTexts_data()
    {
        QTest::addColumn<bool>("isState");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("offline") << true << 0 << QStringLiteral("Offline");
        QTest::newRow("online") << true << 1 << QStringLiteral("Online");
        QTest::newRow("starting") << true << 2 << QStringLiteral("Starting");
        QTest::newRow("shutting down") << true << 3 << QStringLiteral("Shutting down");
        QTest::newRow("unknown state") << true << 7 << QStringLiteral("unknown");
        QTest::newRow("lan") << false << 0 << QStringLiteral("Lan");
        QTest::newRow("vpn") << false << 4 << QStringLiteral("VPN");
        QTest::newRow("5 is other") << false << 5 << QStringLiteral("Other");
        QTest::newRow("999 is other") << false << 999 << QStringLiteral("Other");
    }
    void stateAndConnectionTexts()
    {
        QFETCH(bool, isState);
        QFETCH(int, value);
        QFETCH(QString, text);
        TestServices t;
        QCOMPARE(isState ? fGetStatusAsString(t.services, value)
                         : fGetConnectionTypeAsString(t.services, value),
                 text);
    }

    void stateTextsFollowTheLanguageFile()
    {
        TestServices t;
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("t.lng")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("29=aus\r\n228=Kabel\r\n");
        file.close();
        t.lang.LoadLanguageFile(file.fileName());
        QCOMPARE(fGetStatusAsString(t.services, 0), QStringLiteral("Aus")); // capital flag
        QCOMPARE(fGetConnectionTypeAsString(t.services, 0), QStringLiteral("Kabel"));
        QVERIFY(t.logged(QStringLiteral("Debug: modMain::fGetStatusAsString() iStatus = 0")));
    }
};

QTEST_GUILESS_MAIN(TestHostRegistry)
#include "tst_hostregistry.moc"
