#include "core/hostinventory.h"
#include "core/hostregistry.h"
#include "core/listseam.h"
#include "core/statetexts.h"
#include "support/testservices.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {
// The default address is a valid one, so tests about names or MAC addresses are not affected by
// the replacement of invalid addresses.
HostRecord host(const QString& name, const QString& mac, const QString& ip = QStringLiteral("192.168.1.10"))
{
    HostRecord h;
    h.hostName = name;
    h.macAddress = mac;
    h.ipAddress = ip;
    return h;
}

class RecordingLists : public ListSeam
{
public:
    int hostRefreshes = 0;
    int groupRefreshes = 0;
    int hostSelectionClears = 0;
    QStringList entries;
    // Starts with a row no list has. If -1 is still there at the end, selectGroupEntries was not
    // called, which differs from a call with no rows.
    QList<int> selectedRows{-1};

    void refreshHostList() override { ++hostRefreshes; }
    void refreshGroupList(bool) override { ++groupRefreshes; }
    void clearHostSelection() override { ++hostSelectionClears; }
    QStringList groupEntries() const override { return entries; }
    void selectGroupEntries(const QList<int>& rows) override { selectedRows = rows; }
};

// A registry over tables of its own, its lists and hosts-file saves recorded.
struct RegistryFixture
{
    TestServices t;
    // Members are built in the order of their declaration. The registry is given the inventory and
    // the services, so both must stand before it.
    HostInventory inventory;
    HostRegistry registry{inventory, t.services};
    RecordingLists lists;
    QStringList saved; // the paths the registry asked to save to

    RegistryFixture()
    {
        // The registry gets the address of lists and a lambda that captures this. A fixture must
        // therefore stay where it was built; a copy would still record into the first one.
        registry.setListSeam(&lists);
        registry.setHostsFileSaver([this](const QString& path) {
            saved.append(path);
            return true;
        });
    }

    // Adds a copy of `h`; returns the copy as addHost left it.
    HostRecord add(HostRecord h, bool overwrite = true)
    {
        registry.addHost(h, overwrite);
        return h;
    }
    void add(const QString& name, const QString& mac, bool overwrite = true)
    {
        add(host(name, mac), overwrite);
    }

    // Take the reference after the last add or remove, as changing the table may move or shift the
    // records.
    const HostRecord& at(qsizetype index) const { return inventory.hostTable.at(index); }

    // Goes over all slots, the blank one included, so an emptied table gives a list with one empty
    // name.
    QStringList names() const
    {
        QStringList result;
        for (const HostRecord& h : inventory.hostTable)
            result.append(h.hostName);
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
        QCOMPARE(inventory.hostTable.size(), 1);
        QVERIFY(inventory.hostTable.at(0).isBlank());
        QCOMPARE(inventory.hostCount, 0);
        QCOMPARE(inventory.groupTable.size(), 1);
        QVERIFY(inventory.groupTable.at(0).groupName.isEmpty());
    }

    void addFillsDefaults()
    {
        RegistryFixture f;
        HostRecord h;
        // An address ending in 0 is invalid and gets replaced.
        h.ipAddress = QStringLiteral("192.168.1.0");
        const HostRecord given = f.add(h);
        const HostRecord& stored = f.at(0);
        QCOMPARE(stored.macAddress, QStringLiteral("No mac address"));
        QCOMPARE(stored.ipAddress, QStringLiteral("0.0.0.0"));
        QCOMPARE(stored.hostName, QStringLiteral("0.0.0.0"));
        QCOMPARE(stored.iconFile, QStringLiteral("workstation_on.ico"));
        QCOMPARE(stored.subnetMask, QString()); // no guess for 0.0.0.0
        QCOMPARE(stored.subnetAddress, QStringLiteral("255.255.255.255"));
        QVERIFY(stored.needsRedraw);
        QCOMPARE(given.hostName, stored.hostName); // the defaults are written back into the argument
        QCOMPARE(f.inventory.hostCount, 1);
        // The defaults are filled in silently, without a message to the user.
        QVERIFY(f.t.prompts.messages.isEmpty());
    }

    void addGuessesMaskAndKeepsGivenValues()
    {
        RegistryFixture f;
        HostRecord h = host(QString(), QStringLiteral("00:11:22:33:44:55"), QStringLiteral("10.1.2.3"));
        h.iconFile = QStringLiteral("server.ico");
        f.add(h);
        QCOMPARE(f.at(0).hostName, QStringLiteral("10.1.2.3"));
        // The guess fits the old address classes: a first part of 10 is class A, with the mask
        // 255.0.0.0.
        QCOMPARE(f.at(0).subnetMask, QStringLiteral("255.0.0.0"));
        QCOMPARE(f.at(0).iconFile, QStringLiteral("server.ico"));
    }

    void slotsAndCounts()
    {
        RegistryFixture f;
        f.add(QStringLiteral("a"), QStringLiteral("aa"));
        // The first host fills the blank slot, so the size stays 1. The second one makes the table
        // grow to 2.
        QCOMPARE(f.inventory.hostTable.size(), 1);
        QCOMPARE(f.inventory.hostCount, 1);
        f.add(QStringLiteral("b"), QStringLiteral("bb"));
        QCOMPARE(f.inventory.hostTable.size(), 2);
        QCOMPARE(f.inventory.hostCount, 2);
        QCOMPARE(f.at(1).hostName, QStringLiteral("b"));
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
        // Both empty addresses are replaced by the same text and so become equal keys; the second
        // host replaces the first.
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
        // The flag matters for the second host only, as the first one goes into an empty table.
        f.add(QStringLiteral("second"), secondMac, overwrite);
        QCOMPARE(f.names(), names);
        QCOMPARE(f.inventory.hostCount, names.size());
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
        // The empty name makes the host take its name from the address, so the test sees the
        // replacement in both fields.
        f.add(host(QString(), QStringLiteral("m"), ip));
        QCOMPARE(f.at(0).ipAddress, QStringLiteral("0.0.0.0"));
        QCOMPARE(f.at(0).hostName, QStringLiteral("0.0.0.0"));
    }

    // An IPv6 address is kept (it is woken through ff02::1), and the log says that its state is not
    // probed; before, it loaded as 0.0.0.0 without a word.
    void ipv6AddressIsReportedWithTheHost_data()
    {
        QTest::addColumn<QString>("ip");
        QTest::addColumn<bool>("ipv6");
        QTest::newRow("link-local") << QStringLiteral("fe80::1") << true;
        QTest::newRow("global") << QStringLiteral("2001:DB8:0:1::5") << true;
        QTest::newRow("mapped IPv4") << QStringLiteral("::ffff:192.0.2.1") << true;
        QTest::newRow("bad IPv4") << QStringLiteral("192.168.1") << false;
        QTest::newRow("MAC in the address field") << QStringLiteral("02-00-00-00-00-01") << false;
    }
    void ipv6AddressIsReportedWithTheHost()
    {
        QFETCH(QString, ip);
        QFETCH(bool, ipv6);
        RegistryFixture f;
        f.add(host(QStringLiteral("nas"), QStringLiteral("m"), ip));
        QCOMPARE(f.at(0).ipAddress, ipv6 ? ip : QStringLiteral("0.0.0.0"));
        const QString warning =
            QStringLiteral("Warning: nas: the IPv6 address ") + ip +
            QStringLiteral(" is woken, but this version probes IPv4 hosts only; its state "
                           "is not checked.");
        QCOMPARE(f.t.logged(warning), ipv6);
    }

    void manufacturerFromResolver()
    {
        RegistryFixture f;
        // The stub knows one prefix and returns an empty text for others, which the registry turns
        // into "Unknown". The host without a MAC address keeps the manufacturer it came with.
        f.registry.setManufacturerLookup([](const QString& mac) {
            return mac.startsWith(QLatin1String("00:00:0c")) ? QStringLiteral("Cisco") : QString();
        });
        HostRecord noMac = host(QStringLiteral("n"), QString());
        noMac.manufacturer = QStringLiteral("given");
        f.add(QStringLiteral("k"), QStringLiteral("00:00:0c:01:02:03"));
        f.add(QStringLiteral("u"), QStringLiteral("02:00:00:00:00:01"));
        f.add(noMac);
        QCOMPARE(f.at(0).manufacturer, QStringLiteral("Cisco"));
        QCOMPARE(f.at(1).manufacturer, QStringLiteral("Unknown"));
        QCOMPARE(f.at(2).manufacturer, QStringLiteral("given"));
    }

    void failingResolverReportsAndStops()
    {
        RegistryFixture f;
        f.registry.setManufacturerLookup(
            [](const QString&) -> QString { throw std::runtime_error("resolver down"); });
        f.add(QStringLiteral("h"), QStringLiteral("aa"));
        // The exception does not leave addHost. The host is not stored, and the user sees one
        // message with the place and the reason.
        QCOMPARE(f.inventory.hostCount, 0);
        QCOMPARE(f.t.prompts.messages.size(), 1);
        QVERIFY(f.t.prompts.messages.at(0).text.contains(QLatin1String("AddHost()@1")));
        QVERIFY(f.t.prompts.messages.at(0).text.contains(QLatin1String("resolver down")));
    }

    void removeShiftsAndCounts()
    {
        RegistryFixture f;
        // The letter serves as name and as MAC address, which the lookups below rely on.
        for (const char* name : {"a", "b", "c"})
            f.add(QString::fromLatin1(name), QString::fromLatin1(name));
        QVERIFY(f.registry.removeHost(2));
        QCOMPARE(f.inventory.hostTable.size(), 2);
        QCOMPARE(f.inventory.hostCount, 2);
        QVERIFY(f.registry.removeHost(0));
        // With slot 0 gone, b moves up from index 1 to 0, so indices taken before a removal no
        // longer hold.
        QCOMPARE(f.at(0).hostName, QStringLiteral("b"));
        QCOMPARE(f.registry.findHostByMac(QStringLiteral("B")), 0);
        QCOMPARE(f.registry.findHostByMac(QStringLiteral("a")), -1);
        QVERIFY(f.registry.removeHost(0));
        // Removing the last host blanks its slot and keeps it, so the table does not shrink to
        // nothing.
        QCOMPARE(f.inventory.hostTable.size(), 1);
        QVERIFY(f.at(0).isBlank());
        QCOMPARE(f.inventory.hostCount, 0);
    }

    void removeOutOfRangeReports()
    {
        RegistryFixture f;
        // An index past the end returns false and shows a message.
        QVERIFY(!f.registry.removeHost(5));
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
        // Removing in the given order would go wrong: after 3 and 0 are gone only three hosts are
        // left, and index 4 would miss h4.
        QTest::newRow("sorted other way")
            << QList<qint32>{3, 0, 4} << QStringList{QStringLiteral("h1"), QStringLiteral("h2")};
        // A host shown in two groups is selected twice but must be removed once. Taken one by one,
        // 2 and 1 would remove h2 and h1, and the second 2 would then hit h4.
        QTest::newRow("host in two groups")
            << QList<qint32>{2, 1, 2}
            << QStringList{QStringLiteral("h0"), QStringLiteral("h3"), QStringLiteral("h4")};
        // The one empty name is the blank slot that remains.
        QTest::newRow("everything") << QList<qint32>{4, 3, 2, 1, 0} << QStringList{QString()};
    }
    void deleteRemovesExactlyTheSelection()
    {
        QFETCH(QList<qint32>, selection);
        QFETCH(QStringList, remaining);
        RegistryFixture f;
        f.inventory.currentHostsFile = QStringLiteral("/tmp/hosts.xml");
        for (int i = 0; i < 5; ++i)
            f.add(QStringLiteral("h%1").arg(i), QStringLiteral("m%1").arg(i));
        f.registry.deleteHost(selection);
        QCOMPARE(f.names(), remaining);
        // The whole selection causes one save and one refresh, not one for each host.
        QCOMPARE(f.saved, QStringList{QStringLiteral("/tmp/hosts.xml")});
        QCOMPARE(f.lists.hostRefreshes, 1);
    }

    void findOnEmptyTable()
    {
        RegistryFixture f;
        // The blank slot has an empty MAC address, so a search for an empty text finds slot 0
        // although there is no host. An index from this lookup does not alone prove that a host
        // exists.
        QCOMPARE(f.registry.findHostByMac(QString()), 0);
        QCOMPARE(f.registry.findHostByMac(QStringLiteral("x")), -1);
    }

    // Writing a slot directly (as the dialogs do) must not leave the MAC lookup stale.
    void findSeesDirectWrites()
    {
        RegistryFixture f;
        f.add(QStringLiteral("a"), QStringLiteral("aa"));
        f.add(QStringLiteral("b"), QStringLiteral("bb"));
        // This lookup has to come before the write: anything the registry remembers from it would
        // be out of date on the next search.
        QCOMPARE(f.registry.findHostByMac(QStringLiteral("bb")), 1);
        f.inventory.hostTable[1].macAddress = QStringLiteral("cc");
        QCOMPARE(f.registry.findHostByMac(QStringLiteral("bb")), -1);
        QCOMPARE(f.registry.findHostByMac(QStringLiteral("CC")), 1);
        f.inventory.hostTable[0].macAddress = QStringLiteral("cc");
        QCOMPARE(f.registry.findHostByMac(QStringLiteral("cc")), 0); // the first match wins
    }

    void clearTables()
    {
        RegistryFixture f;
        f.add(QStringLiteral("a"), QStringLiteral("aa"));
        // Goes in front of the blank slot, so the table has two entries until it is cleared.
        f.inventory.groupTable.insert(0, GroupRecord{QStringLiteral("Office"), {}, true, {}});
        f.registry.clearHostList();
        f.registry.clearGroupList();
        QCOMPARE(f.inventory.hostTable.size(), 1);
        // The slot counts as blank although its ping time reads "0".
        QCOMPARE(f.at(0).pingTime, QStringLiteral("0"));
        QVERIFY(f.at(0).isBlank());
        QCOMPARE(f.inventory.hostCount, 0);
        QCOMPARE(f.inventory.groupTable.size(), 1);
        QVERIFY(f.inventory.groupTable.at(0).groupName.isEmpty());
        QVERIFY(!f.inventory.groupTable.at(0).wakeOnAlarm);
    }

    void reselectActiveGroups_data()
    {
        QTest::addColumn<QString>("active");
        QTest::addColumn<QList<int>>("selected");
        // Rows count from 0 in the order All, Lab, Office, so the two active groups are rows 2 and
        // 1; the expected rows are given in ascending order.
        QTest::newRow("two groups") << QStringLiteral("Office,Lab") << QList<int>{1, 2};
        // Group names are compared with their letter case, unlike MAC addresses. The selection is
        // then set to no rows at all.
        QTest::newRow("case matters") << QStringLiteral("office") << QList<int>{};
        // Without active groups the selection is not touched, so the -1 of the fixture stays.
        QTest::newRow("none active keeps list") << QString() << QList<int>{-1};
    }
    void reselectActiveGroups()
    {
        QFETCH(QString, active);
        QFETCH(QList<int>, selected);
        RegistryFixture f;
        f.inventory.activeGroups = active;
        f.lists.entries = {QStringLiteral("All"), QStringLiteral("Lab"), QStringLiteral("Office")};
        f.registry.reselectLastActiveGroups();
        QCOMPARE(f.lists.groupRefreshes, 1);
        QList<int> rows = f.lists.selectedRows;
        // Sorted because the order in which the rows are selected does not matter.
        std::sort(rows.begin(), rows.end());
        QCOMPARE(rows, selected);
    }

    void itemKeys()
    {
        QCOMPARE(hostIndexFromItemKey(QStringLiteral("HOST17")), 17);
        QCOMPARE(hostIndexFromItemKey(QStringLiteral("HOST0")), 0);
        // A key without a number gives -1, which cannot be mistaken for host 0.
        QCOMPARE(hostIndexFromItemKey(QStringLiteral("HOST")), -1);
    }

    // An IPv6 host keeps its address (it used to become 0.0.0.0) and gets the mask of a host.
    void keepsIpv6Addresses()
    {
        TestServices t;
        HostInventory inventory;
        HostRegistry registry(inventory, t.services);
        HostRecord host;
        host.hostName = QStringLiteral("nas6");
        host.macAddress = QStringLiteral("00:11:22:33:44:66");
        host.ipAddress = QStringLiteral("2001:db8::11");
        registry.addHost(host, true);
        QCOMPARE(inventory.hostTable.at(0).ipAddress, QStringLiteral("2001:db8::11"));
        QCOMPARE(inventory.hostTable.at(0).subnetMask, QStringLiteral("255.255.255.255"));
        HostRecord bad;
        bad.macAddress = QStringLiteral("00:11:22:33:44:67");
        bad.ipAddress = QStringLiteral("2001:db8:::1");
        registry.addHost(bad, true);
        QCOMPARE(inventory.hostTable.at(1).ipAddress, QStringLiteral("0.0.0.0"));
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
        // A state without a text of its own gives "unknown", while an unlisted connection type
        // such as 999 falls back to "Other".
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
        QCOMPARE(isState ? stateText(t.services, value) : connectionTypeText(t.services, value), text);
    }

    // "Asleep (wakes on demand)" only for an Offline host with wake on demand while a watcher runs.
    void asleepOnDemandText_data()
    {
        QTest::addColumn<bool>("wakeOnDemand");
        QTest::addColumn<bool>("watched");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("text");
        QTest::newRow("asleep") << true << true << 0 << QStringLiteral("Asleep (wakes on demand)");
        QTest::newRow("nobody watching") << true << false << 0 << QStringLiteral("Offline");
        QTest::newRow("without wake on demand") << false << true << 0 << QStringLiteral("Offline");
        QTest::newRow("online") << true << true << 1 << QStringLiteral("Online");
        QTest::newRow("starting") << true << true << 2 << QStringLiteral("Starting");
    }
    void asleepOnDemandText()
    {
        QFETCH(bool, wakeOnDemand);
        QFETCH(bool, watched);
        QFETCH(int, state);
        QFETCH(QString, text);
        TestServices t;
        HostRecord host;
        host.wakeOnDemand = wakeOnDemand;
        host.state = state;
        QCOMPARE(hostStateText(t.services, host, watched), text);
    }

    void stateTextsFollowTheLanguageFile()
    {
        TestServices t;
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("t.lng")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Each line is a number, an equals sign and the text: 29 is used for the offline state and
        // 228 for the Lan connection.
        file.write("29=aus\r\n228=Kabel\r\n");
        // Closing writes the buffered text to disk; without it the loader could read an empty
        // file.
        file.close();
        t.lang.loadLanguageFile(file.fileName());
        // The file holds "aus" in small letters, and the first letter is raised when the text is
        // fetched.
        QCOMPARE(stateText(t.services, 0), QStringLiteral("Aus")); // capital flag
        QCOMPARE(connectionTypeText(t.services, 0), QStringLiteral("Kabel"));
        // Texts the file does not hold keep their built-in wording.
        QCOMPARE(stateText(t.services, 1), QStringLiteral("Online"));
        QCOMPARE(connectionTypeText(t.services, 4), QStringLiteral("VPN"));
    }
};

QTEST_GUILESS_MAIN(TestHostRegistry)
#include "tst_hostregistry.moc"
