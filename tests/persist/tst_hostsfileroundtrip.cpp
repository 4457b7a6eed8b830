// One suite, run once per format: what is saved loads back the same.
#include "hostsfilefixture.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
HostRecord host(int n)
{
    HostRecord h;
    h.HostName = u"Сервер-東京 %1"_s.arg(n);
    h.IPAddress = u"192.168.%1.%2"_s.arg(n / 200).arg(n % 200 + 1);
    h.MACAddress = u"00:1A:2B:3C:4D:%1"_s.arg(n, 2, 16, QLatin1Char('0'));
    h.SubnetAddress = u"192.168.1.255"_s;
    h.SubnetMask = u"255.255.255.0"_s;
    h.Comment = u" <Bü & ro> \"quoted\" 'x' # ; "_s;
    h.Groups = u"Office,Floor 2"_s;
    h.IconFile = u"server_on.ico"_s;
    h.ConnectionType = n % 2 ? ConnectionOther : ConnectionVpn;
    h.GridPositionX = qint16(-32768 + n);
    h.GridPositionY = 32767;
    h.IsDynamicHost = n % 2;
    h.WakeOnAlarm = true;
    h.NotifyOnStateChanges = n % 3 == 0;
    for (int d = 1; d <= 7; ++d)
        h.Timer[d] = WakeDay{qint16(d), qint16(59 - d), qint16(d * 3), d % 2 == 1};
    // Never stored: must come back as zero.
    h.Timer[0] = WakeDay{5, 5, 5, true};
    return h;
}

GroupRecord group(const QString& name, bool wake, int hour)
{
    GroupRecord g{name, u"comment of "_s + name, wake, {}};
    g.Timer[3] = WakeDay{qint16(hour), 15, 0, true};
    return g;
}

// The fields a hosts file keeps, as one comparable text.
QString stored(const HostRecord& h)
{
    QStringList parts{h.HostName,   h.IPAddress, h.MACAddress, h.SubnetAddress,
                      h.SubnetMask, h.Comment,   h.Groups,     h.IconFile};
    for (const qint64 v : {qint64(h.ConnectionType), qint64(h.GridPositionX), qint64(h.GridPositionY),
                           qint64(h.IsDynamicHost), qint64(h.WakeOnAlarm), qint64(h.NotifyOnStateChanges)})
        parts.append(QString::number(v));
    for (const WakeDay& d : h.Timer)
        parts.append(u"%1:%2:%3:%4"_s.arg(d.WakeHour).arg(d.WakeMinute).arg(d.WakeSecond).arg(d.WakeEnabled));
    return parts.join(u'|');
}
} // namespace

class TestHostsFileRoundTrip : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QString path() const
    {
        QFETCH_GLOBAL(QString, extension);
        return m_dir.filePath(u"hosts."_s + extension);
    }

private slots:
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
            saved.registry.fAddHost(h, true);
        }
        QVERIFY(saved.hostsFile.SaveHostsList(path(), saved.inventory.HostTable, saved.inventory.GroupTable));

        HostsFileFixture loaded;
        QVERIFY(loaded.hostsFile.LoadFile(path(), false));
        QVERIFY(loaded.t.prompts.messages.isEmpty());
        QCOMPARE(loaded.inventory.HostCount, 3);
        for (int n = 0; n < 3; ++n) {
            HostRecord expected = saved.inventory.HostTable.at(n);
            expected.Timer[0] = WakeDay{};
            QCOMPARE(stored(loaded.inventory.HostTable.at(n)), stored(expected));
        }
    }

    // A name with control characters is kept as the files can keep it (a blank for each), from the
    // moment it enters the table: what the window shows is what a reload gives.
    void namesWithControlCharactersLoadAsShown_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kept");
        QTest::newRow("ESC and BEL") << u"ev\x1b[2Jil\x07"_s << u"ev [2Jil "_s;
        QTest::newRow("TAB, LF, CR") << u"a\tb\nc\rd"_s << u"a b c d"_s;
        QTest::newRow("NUL") << (u"a"_s + QChar(0) + u"b"_s) << u"a b"_s;
        QTest::newRow("DEL") << u"a\x7f"_s << u"a "_s;
        QTest::newRow("C1") << u"a\u0085b\u009bc"_s << u"a b c"_s;
        QTest::newRow("non-characters") << u"a\uFFFEb\uFFFF"_s << u"a b "_s;
        QTest::newRow("letters stay") << u"Сервер-東京 é"_s << u"Сервер-東京 é"_s;
    }

    void namesWithControlCharactersLoadAsShown()
    {
        QFETCH(QString, name);
        QFETCH(QString, kept);
        HostsFileFixture saved;
        HostRecord h = host(1);
        h.HostName = name;
        saved.registry.fAddHost(h, true);
        QCOMPARE(saved.inventory.HostTable.at(0).HostName, kept);
        QVERIFY(saved.hostsFile.SaveHostsList(path(), saved.inventory.HostTable, saved.inventory.GroupTable));
        HostsFileFixture loaded;
        QVERIFY(loaded.hostsFile.LoadFile(path(), false));
        QCOMPARE(loaded.inventory.HostTable.at(0).HostName, kept);
    }

    void emptyTableSavesNoHost()
    {
        HostsFileFixture saved;
        QVERIFY(saved.hostsFile.SaveHostsList(path(), saved.inventory.HostTable, saved.inventory.GroupTable));
        HostsFileFixture loaded;
        HostRecord stale = host(9);
        loaded.registry.fAddHost(stale, true);
        QVERIFY(loaded.hostsFile.LoadFile(path(), false));
        QCOMPARE(loaded.inventory.HostCount, 0);
        QVERIFY(loaded.inventory.HostTable.at(0).isBlank());
        QCOMPARE(loaded.t.lines.filter(u" (0 Hosts)"_s).size(), 1);
    }

    void groupsAndTheirSelectionSurviveInXml()
    {
        QFETCH_GLOBAL(QString, extension);
        HostsFileFixture saved;
        saved.inventory.GroupTable = {group(u"Office"_s, true, 7), group(u"Lab & Test"_s, false, 22),
                                      GroupRecord{}};
        saved.inventory.ActiveGroups = u"Lab & Test,Office"_s;
        QVERIFY(saved.hostsFile.SaveHostsList(path(), saved.inventory.HostTable, saved.inventory.GroupTable));

        HostsFileFixture loaded;
        QVERIFY(loaded.hostsFile.LoadFile(path(), false));
        if (extension == u"mp") {
            // MP files keep hosts only.
            QCOMPARE(loaded.inventory.GroupTable.size(), 1);
            QVERIFY(loaded.inventory.ActiveGroups.isEmpty());
            return;
        }
        const GroupTable& groups = loaded.inventory.GroupTable;
        QCOMPARE(groups.size(), 3);
        for (int i = 0; i < 2; ++i) {
            const GroupRecord& expected = saved.inventory.GroupTable.at(i);
            QCOMPARE(groups.at(i).GroupName, expected.GroupName);
            QCOMPARE(groups.at(i).Comment, expected.Comment);
            QCOMPARE(groups.at(i).WakeOnAlarm, expected.WakeOnAlarm);
            QVERIFY(groups.at(i).Timer == expected.Timer);
        }
        QVERIFY(groups.at(2).GroupName.isEmpty());
        QCOMPARE(loaded.inventory.ActiveGroups, saved.inventory.ActiveGroups);
    }

    void savingAgainReplacesTheFile()
    {
        HostsFileFixture f;
        for (int n = 0; n < 5; ++n) {
            HostRecord h = host(n);
            f.registry.fAddHost(h, true);
        }
        QVERIFY(f.hostsFile.SaveHostsList(path(), f.inventory.HostTable, f.inventory.GroupTable));
        f.registry.fRemoveHost(4);
        f.registry.fRemoveHost(0);
        QVERIFY(f.hostsFile.SaveHostsList(path(), f.inventory.HostTable, f.inventory.GroupTable));
        HostsFileFixture loaded;
        QVERIFY(loaded.hostsFile.LoadFile(path(), false));
        QCOMPARE(loaded.inventory.HostCount, 3);
        QCOMPARE(loaded.inventory.HostTable.at(0).MACAddress, host(1).MACAddress);
        QVERIFY(f.t.logged(u"Saved file: "_s + path() + u"."_s));
    }
};

QTEST_GUILESS_MAIN(TestHostsFileRoundTrip)
#include "tst_hostsfileroundtrip.moc"
