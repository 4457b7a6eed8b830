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

// A registry over tables of its own, its lists and hosts-file saves recorded.
struct RegistryFixture
{
    TestServices t;
    HostInventory inventory;
    HostRegistry registry{inventory, t.services};
    RecordingLists lists;
    QStringList saved; // the paths the registry asked to save to

    RegistryFixture()
    {
        registry.setListSeam(&lists);
        registry.setHostsFileSaver([this](const QString& path) {
            saved.append(path);
            return true;
        });
    }

    // Adds a copy of `h`; returns the copy as fAddHost left it.
    HostRecord add(HostRecord h, bool overwrite = true)
    {
        registry.fAddHost(h, overwrite);
        return h;
    }
    void add(const QString& name, const QString& mac, bool overwrite = true)
    {
        add(host(name, mac), overwrite);
    }

    const HostRecord& at(qsizetype index) const { return inventory.HostTable.at(index); }

    QStringList names() const
    {
        QStringList result;
        for (const HostRecord& h : inventory.HostTable)
            result.append(h.HostName);
        return result;
    }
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
        RegistryFixture f;
        HostRecord h;
        h.IPAddress = QStringLiteral("192.168.1.0");
        const HostRecord given = f.add(h);
        const HostRecord& stored = f.at(0);
        QCOMPARE(stored.MACAddress, QStringLiteral("No mac address"));
        QCOMPARE(stored.IPAddress, QStringLiteral("0.0.0.0"));
        QCOMPARE(stored.HostName, QStringLiteral("0.0.0.0"));
        QCOMPARE(stored.IconFile, QStringLiteral("workstation_on.ico"));
        QCOMPARE(stored.SubnetMask, QString()); // no guess for 0.0.0.0
        QCOMPARE(stored.SubnetAddress, QStringLiteral("255.255.255.255"));
        QVERIFY(stored.NeedsRedraw);
        QCOMPARE(given.HostName, stored.HostName); // the defaults are written back into the argument
        QCOMPARE(f.inventory.HostCount, 1);
        QVERIFY(f.t.prompts.messages.isEmpty());
    }

    void addGuessesMaskAndKeepsGivenValues()
    {
        RegistryFixture f;
        HostRecord h = host(QString(), QStringLiteral("00:11:22:33:44:55"), QStringLiteral("10.1.2.3"));
        h.IconFile = QStringLiteral("server.ico");
        f.add(h);
        QCOMPARE(f.at(0).HostName, QStringLiteral("10.1.2.3"));
        QCOMPARE(f.at(0).SubnetMask, QStringLiteral("255.0.0.0"));
        QCOMPARE(f.at(0).IconFile, QStringLiteral("server.ico"));
    }

    void slotsAndCounts()
    {
        RegistryFixture f;
        f.add(QStringLiteral("a"), QStringLiteral("aa"));
        QCOMPARE(f.inventory.HostTable.size(), 1);
        QCOMPARE(f.inventory.HostCount, 1);
        f.add(QStringLiteral("b"), QStringLiteral("bb"));
        QCOMPARE(f.inventory.HostTable.size(), 2);
        QCOMPARE(f.inventory.HostCount, 2);
        QCOMPARE(f.at(1).HostName, QStringLiteral("b"));
    }

    // Which hosts share a key: MAC addresses in any letter case do, other
    // separators do not, and hosts without a MAC address share "No mac address".
    void sameKeyReplacesOrIsDropped_data()
    {
        QTest::addColumn<QString>("firstMac");
        QTest::addColumn<QString>("secondMac");
        QTest::addColumn<bool>("overwrite");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("letter case, overwrite replaces")
            << QStringLiteral("00:AA:bb:cc:dd:ee") << QStringLiteral("00:aa:BB:CC:DD:EE") << true
            << QStringList{QStringLiteral("second")};
        QTest::newRow("letter case, no overwrite drops")
            << QStringLiteral("00:AA:bb:cc:dd:ee") << QStringLiteral("00:aa:BB:CC:DD:EE") << false
            << QStringList{QStringLiteral("first")};
        QTest::newRow("colon and dash are different keys")
            << QStringLiteral("00:11:22:33:44:55") << QStringLiteral("00-11-22-33-44-55") << true
            << QStringList{QStringLiteral("first"), QStringLiteral("second")};
        QTest::newRow("no MAC address is one key")
            << QString() << QString() << true << QStringList{QStringLiteral("second")};
    }
    void sameKeyReplacesOrIsDropped()
    {
        QFETCH(QString, firstMac);
        QFETCH(QString, secondMac);
        QFETCH(bool, overwrite);
        QFETCH(QStringList, names);
        RegistryFixture f;
        f.add(QStringLiteral("first"), firstMac);
        f.add(QStringLiteral("second"), secondMac, overwrite);
        QCOMPARE(f.names(), names);
        QCOMPARE(f.inventory.HostCount, names.size());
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
        RegistryFixture f;
        f.add(host(QString(), QStringLiteral("m"), ip));
        QCOMPARE(f.at(0).IPAddress, QStringLiteral("0.0.0.0"));
        QCOMPARE(f.at(0).HostName, QStringLiteral("0.0.0.0"));
    }

    void manufacturerFromResolver()
    {
        RegistryFixture f;
        f.registry.setManufacturerLookup([](const QString& mac) {
            return mac.startsWith(QLatin1String("00:00:0c")) ? QStringLiteral("Cisco") : QString();
        });
        HostRecord noMac = host(QStringLiteral("n"), QString());
        noMac.Manufacturer = QStringLiteral("given");
        f.add(QStringLiteral("k"), QStringLiteral("00:00:0c:01:02:03"));
        f.add(QStringLiteral("u"), QStringLiteral("02:00:00:00:00:01"));
        f.add(noMac);
        QCOMPARE(f.at(0).Manufacturer, QStringLiteral("Cisco"));
        QCOMPARE(f.at(1).Manufacturer, QStringLiteral("Unknown"));
        QCOMPARE(f.at(2).Manufacturer, QStringLiteral("given"));
    }

    void failingResolverReportsAndStops()
    {
        RegistryFixture f;
        f.registry.setManufacturerLookup(
            [](const QString&) -> QString { throw std::runtime_error("resolver down"); });
        f.add(QStringLiteral("h"), QStringLiteral("aa"));
        QCOMPARE(f.inventory.HostCount, 0);
        QCOMPARE(f.t.prompts.messages.size(), 1);
        QVERIFY(f.t.prompts.messages.at(0).text.contains(QLatin1String("AddHost()@1")));
        QVERIFY(f.t.prompts.messages.at(0).text.contains(QLatin1String("resolver down")));
    }

    void removeShiftsAndCounts()
    {
        RegistryFixture f;
        for (const char* name : {"a", "b", "c"})
            f.add(QString::fromLatin1(name), QString::fromLatin1(name));
        QVERIFY(f.registry.fRemoveHost(2));
        QCOMPARE(f.inventory.HostTable.size(), 2);
        QCOMPARE(f.inventory.HostCount, 2);
        QVERIFY(f.registry.fRemoveHost(0));
        QCOMPARE(f.at(0).HostName, QStringLiteral("b"));
        QCOMPARE(f.registry.fFindHostByMac(QStringLiteral("B")), 0);
        QCOMPARE(f.registry.fFindHostByMac(QStringLiteral("a")), -1);
        QVERIFY(f.registry.fRemoveHost(0));
        QCOMPARE(f.inventory.HostTable.size(), 1);
        QVERIFY(f.at(0).isBlank());
        QCOMPARE(f.inventory.HostCount, 0);
    }

    void removeOutOfRangeReports()
    {
        RegistryFixture f;
        QVERIFY(!f.registry.fRemoveHost(5));
        QCOMPARE(f.t.prompts.messages.size(), 1);
        QVERIFY(f.t.prompts.messages.at(0).text.contains(QLatin1String("RemoveHost()@2")));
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
        RegistryFixture f;
        f.inventory.CurrentHostsFile = QStringLiteral("/tmp/hosts.xml");
        for (int i = 0; i < 5; ++i)
            f.add(QStringLiteral("h%1").arg(i), QStringLiteral("m%1").arg(i));
        f.registry.DeleteHost(selection);
        QCOMPARE(f.names(), remaining);
        QCOMPARE(f.saved, QStringList{QStringLiteral("/tmp/hosts.xml")});
        QCOMPARE(f.lists.hostRefreshes, 1);
    }

    void findOnEmptyTable()
    {
        RegistryFixture f;
        QCOMPARE(f.registry.fFindHostByMac(QString()), 0);
        QCOMPARE(f.registry.fFindHostByMac(QStringLiteral("x")), -1);
    }

    // Writing a slot directly (as the dialogs do) must not leave the MAC lookup stale.
    void findSeesDirectWrites()
    {
        RegistryFixture f;
        f.add(QStringLiteral("a"), QStringLiteral("aa"));
        f.add(QStringLiteral("b"), QStringLiteral("bb"));
        QCOMPARE(f.registry.fFindHostByMac(QStringLiteral("bb")), 1);
        f.inventory.HostTable[1].MACAddress = QStringLiteral("cc");
        QCOMPARE(f.registry.fFindHostByMac(QStringLiteral("bb")), -1);
        QCOMPARE(f.registry.fFindHostByMac(QStringLiteral("CC")), 1);
        f.inventory.HostTable[0].MACAddress = QStringLiteral("cc");
        QCOMPARE(f.registry.fFindHostByMac(QStringLiteral("cc")), 0); // the first match wins
    }

    void clearTables()
    {
        RegistryFixture f;
        f.add(QStringLiteral("a"), QStringLiteral("aa"));
        f.inventory.GroupTable.insert(0, GroupRecord{QStringLiteral("Office"), {}, true, {}});
        f.registry.ClearHostList();
        f.registry.ClearGroupList();
        QCOMPARE(f.inventory.HostTable.size(), 1);
        QCOMPARE(f.at(0).PingTime, QStringLiteral("0"));
        QVERIFY(f.at(0).isBlank());
        QCOMPARE(f.inventory.HostCount, 0);
        QCOMPARE(f.inventory.GroupTable.size(), 1);
        QVERIFY(f.inventory.GroupTable.at(0).GroupName.isEmpty());
        QVERIFY(!f.inventory.GroupTable.at(0).WakeOnAlarm);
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
        RegistryFixture f;
        f.inventory.ActiveGroups = active;
        f.lists.entries = {QStringLiteral("All"), QStringLiteral("Lab"), QStringLiteral("Office")};
        f.registry.fReselectLastActiveGroups();
        QCOMPARE(f.lists.groupRefreshes, 1);
        QList<int> rows = f.lists.selectedRows;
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
        // Texts the file does not hold keep their built-in wording.
        QCOMPARE(fGetStatusAsString(t.services, 1), QStringLiteral("Online"));
        QCOMPARE(fGetConnectionTypeAsString(t.services, 4), QStringLiteral("VPN"));
    }
};

QTEST_GUILESS_MAIN(TestHostRegistry)
#include "tst_hostregistry.moc"
