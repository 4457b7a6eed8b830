// One suite, run once per format: what is saved loads back the same.
#include "hostsfilefixture.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
// Builds host n from values a format could easily damage: non-Latin letters, blanks at both ends
// of the comment, quotes, markup characters, the MP comment sign and the ends of the qint16 range.
// Several flags and the connection type vary with n, so swapped hosts show up: host 1 is dynamic
// and ConnectionOther, host 2 neither.
HostRecord host(int n)
{
    HostRecord h;
    h.hostName = u"Сервер-東京 %1"_s.arg(n);
    h.ipAddress = u"192.168.%1.%2"_s.arg(n / 200).arg(n % 200 + 1);
    // Two hex digits padded with a zero, so 9 becomes 09 and 10 becomes 0a; above 255 a third
    // digit would spoil the address.
    h.macAddress = u"00:1A:2B:3C:4D:%1"_s.arg(n, 2, 16, QLatin1Char('0'));
    h.subnetAddress = u"192.168.1.255"_s;
    h.subnetMask = u"255.255.255.0"_s;
    h.comment = u" <Bü & ro> \"quoted\" 'x' # ; "_s;
    h.groups = u"Office,Floor 2"_s;
    h.iconFile = u"server_on.ico"_s;
    h.connectionType = n % 2 ? ConnectionOther : ConnectionVpn;
    h.gridPositionX = qint16(-32768 + n);
    h.gridPositionY = 32767;
    h.isDynamicHost = n % 2;
    h.wakeOnAlarm = true;
    h.notifyOnStateChanges = n % 3 == 0;
    // Each day gets numbers of its own, so days or fields mixed up on the way are noticed: day 7
    // wakes at 7:52:21 and is enabled, day 2 at 2:57:06 and is not.
    for (int d = 1; d <= 7; ++d)
        h.timer[d] = WakeDay{qint16(d), qint16(59 - d), qint16(d * 3), d % 2 == 1};
    // Never stored: must come back as zero.
    h.timer[0] = WakeDay{5, 5, 5, true};
    return h;
}

GroupRecord group(const QString& name, bool wake, int hour)
{
    GroupRecord g{name, u"comment of "_s + name, wake, {}};
    g.timer[3] = WakeDay{qint16(hour), 15, 0, true};
    return g;
}

// The fields a hosts file keeps, as one comparable text.
QString stored(const HostRecord& h)
{
    // checkPorts and networkInterface are left out because MP does not keep them; each has its own
    // test.
    QStringList parts{h.hostName,   h.ipAddress, h.macAddress, h.subnetAddress,
                      h.subnetMask, h.comment,   h.groups,     h.iconFile};
    for (const qint64 v : {qint64(h.connectionType), qint64(h.gridPositionX), qint64(h.gridPositionY),
                           qint64(h.isDynamicHost), qint64(h.wakeOnAlarm), qint64(h.notifyOnStateChanges)})
        parts.append(QString::number(v));
    // Slot 0 goes into the text too, so the caller must zero it in the expected record. Day 7 from
    // host() reads 7:52:21:1.
    for (const WakeDay& d : h.timer)
        parts.append(u"%1:%2:%3:%4"_s.arg(d.wakeHour).arg(d.wakeMinute).arg(d.wakeSecond).arg(d.wakeEnabled));
    return parts.join(u'|');
}
} // namespace

class TestHostsFileRoundTrip : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // Tests of one format share this file name, so each must save before it loads. QFETCH_GLOBAL
    // needs a current global row: call this from a running test only.
    QString path() const
    {
        QFETCH_GLOBAL(QString, extension);
        return m_dir.filePath(u"hosts."_s + extension);
    }

private slots:
    // These rows are global: a test with rows of its own runs once for each pairing, so the seven
    // name rows make fourteen runs.
    void initTestCase_data()
    {
        QTest::addColumn<QString>("extension");
        QTest::newRow("XML") << u"xml"_s;
        QTest::newRow("MP") << u"mp"_s;
    }

    void everyStoredFieldSurvives()
    {
        HostsFileFixture saved;
        for (int n = 0; n < 3; ++n) {
            HostRecord h = host(n);
            saved.registry.addHost(h, true);
        }
        QVERIFY(saved.hostsFile.saveHostsList(path(), saved.inventory.hostTable, saved.inventory.groupTable));

        HostsFileFixture loaded;
        QVERIFY(loaded.hostsFile.loadFile(path(), false));
        QVERIFY(loaded.t.prompts.messages.isEmpty());
        QCOMPARE(loaded.inventory.hostCount, 3);
        for (int n = 0; n < 3; ++n) {
            // The expected record comes from the table, not from host(n), so a change addHost
            // makes on entry does not count as a loss on disk. Comparing by index also requires
            // the file to keep the order.
            HostRecord expected = saved.inventory.hostTable.at(n);
            expected.timer[0] = WakeDay{};
            QCOMPARE(stored(loaded.inventory.hostTable.at(n)), stored(expected));
        }
    }

    // A name with control characters is kept as the files can keep it (a blank for each), from the
    // moment it enters the table: what the window shows is what a reload gives.
    void namesWithControlCharactersLoadAsShown_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kept");
        // Only the control character itself is replaced: ESC goes, but the [2J behind it is
        // ordinary text and stays. The blank for BEL at the end must not be trimmed.
        QTest::newRow("ESC and BEL") << u"ev\x1b[2Jil\x07"_s << u"ev [2Jil "_s;
        // In an MP file a tab separates fields and a line break ends the host, so these characters
        // would tear its line apart.
        QTest::newRow("TAB, LF, CR") << u"a\tb\nc\rd"_s << u"a b c d"_s;
        QTest::newRow("NUL") << (u"a"_s + QChar(0) + u"b"_s) << u"a b"_s;
        QTest::newRow("DEL") << u"a\x7f"_s << u"a "_s;
        QTest::newRow("C1") << u"a\u0085b\u009bc"_s << u"a b c"_s;
        // XML 1.0 cannot hold these two, not even as character references.
        QTest::newRow("non-characters") << u"a\uFFFEb\uFFFF"_s << u"a b "_s;
        QTest::newRow("letters stay") << u"Сервер-東京 é"_s << u"Сервер-東京 é"_s;
    }

    void namesWithControlCharactersLoadAsShown()
    {
        QFETCH(QString, name);
        QFETCH(QString, kept);
        HostsFileFixture saved;
        HostRecord h = host(1);
        h.hostName = name;
        saved.registry.addHost(h, true);
        // Checked before saving, so the replacing has to happen in addHost; the same check after
        // loading shows that neither format changes the name again.
        QCOMPARE(saved.inventory.hostTable.at(0).hostName, kept);
        QVERIFY(saved.hostsFile.saveHostsList(path(), saved.inventory.hostTable, saved.inventory.groupTable));
        HostsFileFixture loaded;
        QVERIFY(loaded.hostsFile.loadFile(path(), false));
        QCOMPARE(loaded.inventory.hostTable.at(0).hostName, kept);
    }

    void emptyTableSavesNoHost()
    {
        HostsFileFixture saved;
        QVERIFY(saved.hostsFile.saveHostsList(path(), saved.inventory.hostTable, saved.inventory.groupTable));
        HostsFileFixture loaded;
        // The loading side starts with a host of its own: a load that added to the table instead
        // of replacing it would not end with a count of 0.
        HostRecord stale = host(9);
        loaded.registry.addHost(stale, true);
        QVERIFY(loaded.hostsFile.loadFile(path(), false));
        QCOMPARE(loaded.inventory.hostCount, 0);
        QVERIFY(loaded.inventory.hostTable.at(0).isBlank());
        QCOMPARE(loaded.t.lines.filter(u" (0 Hosts)"_s).size(), 1);
    }

    void groupsAndTheirSelectionSurviveInXml()
    {
        QFETCH_GLOBAL(QString, extension);
        HostsFileFixture saved;
        // The empty record closes the list and comes back as the third entry. The ampersand has to
        // survive XML escaping.
        saved.inventory.groupTable = {group(u"Office"_s, true, 7), group(u"Lab & Test"_s, false, 22),
                                      GroupRecord{}};
        // Named in the opposite order to the table, so a selection rebuilt from the table on
        // loading would not match.
        saved.inventory.activeGroups = u"Lab & Test,Office"_s;
        QVERIFY(saved.hostsFile.saveHostsList(path(), saved.inventory.hostTable, saved.inventory.groupTable));

        HostsFileFixture loaded;
        QVERIFY(loaded.hostsFile.loadFile(path(), false));
        if (extension == u"mp") {
            // MP files keep hosts only.
            QCOMPARE(loaded.inventory.groupTable.size(), 1);
            QVERIFY(loaded.inventory.activeGroups.isEmpty());
            return;
        }
        const GroupTable& groups = loaded.inventory.groupTable;
        QCOMPARE(groups.size(), 3);
        for (int i = 0; i < 2; ++i) {
            const GroupRecord& expected = saved.inventory.groupTable.at(i);
            QCOMPARE(groups.at(i).groupName, expected.groupName);
            QCOMPARE(groups.at(i).comment, expected.comment);
            QCOMPARE(groups.at(i).wakeOnAlarm, expected.wakeOnAlarm);
            QVERIFY(groups.at(i).timer == expected.timer);
        }
        QVERIFY(groups.at(2).groupName.isEmpty());
        QCOMPARE(loaded.inventory.activeGroups, saved.inventory.activeGroups);
    }

    void checkPortsKeptInXmlLeftOutOfMp()
    {
        QFETCH_GLOBAL(QString, extension);
        HostsFileFixture saved;
        HostRecord checked = host(1);
        checked.checkPorts = {22, 3389, 445};
        HostRecord plain = host(2);
        saved.registry.addHost(checked, true);
        saved.registry.addHost(plain, true);
        QVERIFY(saved.hostsFile.saveHostsList(path(), saved.inventory.hostTable, saved.inventory.groupTable));

        HostsFileFixture loaded;
        QVERIFY(loaded.hostsFile.loadFile(path(), false));
        QCOMPARE(loaded.inventory.hostCount, 2);
        QVERIFY(loaded.inventory.hostTable.at(1).checkPorts.isEmpty());
        if (extension == u"mp") {
            QVERIFY(loaded.inventory.hostTable.at(0).checkPorts.isEmpty()); // the MP line has no room for it
            return;
        }
        QCOMPARE(loaded.inventory.hostTable.at(0).checkPorts, (QList<quint16>{22, 3389, 445}));
        // Only a host with ports carries the element, so other files are written as before.
        const QByteArray bytes = fileBytes(path());
        QCOMPARE(bytes.count("<CheckPorts>22,3389,445</CheckPorts>"), 1);
        // Two hits are the opening and closing tag of one element; an element for the second host
        // would raise the count.
        QCOMPARE(bytes.count("CheckPorts"), 2);

        // A value edited by hand keeps its valid ports and still loads.
        QByteArray edited = bytes;
        edited.replace("22,3389,445", "22, ssh 0 99999 445,22");
        QVERIFY(writeFile(path(), edited));
        HostsFileFixture reloaded;
        QVERIFY(reloaded.hostsFile.loadFile(path(), false));
        // Commas and blanks both separate. ssh is no number, 0 and 99999 are no valid ports, and
        // the second 22 is a duplicate, which leaves 22 and 445.
        QCOMPARE(reloaded.inventory.hostTable.at(0).checkPorts, (QList<quint16>{22, 445}));
    }

    void networkInterfaceKeptInXmlLeftOutOfMp()
    {
        QFETCH_GLOBAL(QString, extension);
        HostsFileFixture saved;
        HostRecord bound = host(1);
        bound.networkInterface = u"enp3s0"_s;
        HostRecord plain = host(2);
        saved.registry.addHost(bound, true);
        saved.registry.addHost(plain, true);
        QVERIFY(saved.hostsFile.saveHostsList(path(), saved.inventory.hostTable, saved.inventory.groupTable));

        HostsFileFixture loaded;
        QVERIFY(loaded.hostsFile.loadFile(path(), false));
        QCOMPARE(loaded.inventory.hostCount, 2);
        QVERIFY(loaded.inventory.hostTable.at(1).networkInterface.isEmpty());
        const QByteArray bytes = fileBytes(path());
        if (extension == u"mp") {
            QVERIFY(loaded.inventory.hostTable.at(0).networkInterface.isEmpty()); // no room in the MP line
            // The bytes are checked as well, since a loader that ignored the name would hide a
            // writer that stored it.
            QVERIFY(!bytes.contains("enp3s0"));
            return;
        }
        QCOMPARE(loaded.inventory.hostTable.at(0).networkInterface, u"enp3s0"_s);
        // Only the host with an interface carries the element.
        QCOMPARE(bytes.count("<NetworkInterface>enp3s0</NetworkInterface>"), 1);
        QCOMPARE(bytes.count("NetworkInterface"), 2);

        // A name edited by hand into something no interface is called is left out; the host still loads.
        QByteArray edited = bytes;
        edited.replace("enp3s0", "../../etc x");
        QVERIFY(writeFile(path(), edited));
        HostsFileFixture reloaded;
        QVERIFY(reloaded.hostsFile.loadFile(path(), false));
        QCOMPARE(reloaded.inventory.hostCount, 2);
        QVERIFY(reloaded.inventory.hostTable.at(0).networkInterface.isEmpty());
    }

    void macCheckOptOutKeptInXml()
    {
        QFETCH_GLOBAL(QString, extension);
        HostsFileFixture saved;
        HostRecord optedOut = host(1);
        optedOut.skipMacCheck = true;
        HostRecord plain = host(2);
        saved.registry.addHost(optedOut, true);
        saved.registry.addHost(plain, true);
        QVERIFY(saved.hostsFile.saveHostsList(path(), saved.inventory.hostTable, saved.inventory.groupTable));

        HostsFileFixture loaded;
        QVERIFY(loaded.hostsFile.loadFile(path(), false));
        QCOMPARE(loaded.inventory.hostCount, 2);
        QVERIFY(!loaded.inventory.hostTable.at(1).skipMacCheck);
        if (extension == u"mp")
            return; // no room in the MP line
        QVERIFY(loaded.inventory.hostTable.at(0).skipMacCheck);
        // Written only for the host that opted out, so other files stay as they were.
        QCOMPARE(fileBytes(path()).count("<SkipMacCheck>1</SkipMacCheck>"), 1);
        QCOMPARE(fileBytes(path()).count("SkipMacCheck"), 2);
    }

    void savingAgainReplacesTheFile()
    {
        HostsFileFixture f;
        for (int n = 0; n < 5; ++n) {
            HostRecord h = host(n);
            f.registry.addHost(h, true);
        }
        QVERIFY(f.hostsFile.saveHostsList(path(), f.inventory.hostTable, f.inventory.groupTable));
        // Taking the last host first leaves hosts 1 to 3. The second file is shorter than the
        // first, so remains of the longer one would break the load or the count.
        f.registry.removeHost(4);
        f.registry.removeHost(0);
        QVERIFY(f.hostsFile.saveHostsList(path(), f.inventory.hostTable, f.inventory.groupTable));
        HostsFileFixture loaded;
        QVERIFY(loaded.hostsFile.loadFile(path(), false));
        QCOMPARE(loaded.inventory.hostCount, 3);
        QCOMPARE(loaded.inventory.hostTable.at(0).macAddress, host(1).macAddress);
        QVERIFY(f.t.logged(u"Saved file: "_s + path() + u"."_s));
    }

    // Both are optional, written only when set, and left out of the MP line (no room in it).
    void wakeMethodAndWakeOnDemandKeptInXmlLeftOutOfMp()
    {
        QFETCH_GLOBAL(QString, extension);
        HostsFileFixture saved;
        HostRecord raw = host(1);
        raw.wakeMethod = WakeByEthernet;
        raw.wakeOnDemand = true;
        HostRecord both = host(2);
        both.wakeMethod = WakeByUdpAndEthernet;
        HostRecord plain = host(3);
        for (HostRecord* h : {&raw, &both, &plain})
            saved.registry.addHost(*h, true);
        QVERIFY(saved.hostsFile.saveHostsList(path(), saved.inventory.hostTable, saved.inventory.groupTable));

        HostsFileFixture loaded;
        QVERIFY(loaded.hostsFile.loadFile(path(), false));
        QCOMPARE(loaded.inventory.hostCount, 3);
        const HostTable& hosts = loaded.inventory.hostTable;
        const QByteArray bytes = fileBytes(path());
        if (extension == u"mp") {
            for (int i = 0; i < 3; ++i) {
                QCOMPARE(hosts.at(i).wakeMethod, qint32(WakeByUdp));
                QVERIFY(!hosts.at(i).wakeOnDemand);
            }
            return;
        }
        QCOMPARE(hosts.at(0).wakeMethod, qint32(WakeByEthernet));
        QVERIFY(hosts.at(0).wakeOnDemand);
        QCOMPARE(hosts.at(1).wakeMethod, qint32(WakeByUdpAndEthernet));
        QVERIFY(!hosts.at(1).wakeOnDemand);
        QCOMPARE(hosts.at(2).wakeMethod, qint32(WakeByUdp));
        QCOMPARE(bytes.count("<WakeMethod>ethernet</WakeMethod>"), 1);
        QCOMPARE(bytes.count("<WakeMethod>both</WakeMethod>"), 1);
        QCOMPARE(bytes.count("<WakeOnDemand>1</WakeOnDemand>"), 1);
        QCOMPARE(bytes.count("WakeMethod>"), 4);

        // Words typed by hand: any case is read, an unknown word wakes by UDP as before.
        QByteArray edited = bytes;
        edited.replace("<WakeMethod>ethernet<", "<WakeMethod> Ethernet <");
        edited.replace("<WakeMethod>both<", "<WakeMethod>carrier pigeon<");
        QVERIFY(writeFile(path(), edited));
        HostsFileFixture reloaded;
        QVERIFY(reloaded.hostsFile.loadFile(path(), false));
        QCOMPARE(reloaded.inventory.hostTable.at(0).wakeMethod, qint32(WakeByEthernet));
        QCOMPARE(reloaded.inventory.hostTable.at(1).wakeMethod, qint32(WakeByUdp));
    }
};

QTEST_GUILESS_MAIN(TestHostsFileRoundTrip)
#include "tst_hostsfileroundtrip.moc"
