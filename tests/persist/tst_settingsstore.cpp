#include "core/externaltools.h"
#include "core/hostinventory.h"
#include "settings/appsettings.h"
#include "settings/programoptions.h"
#include "settings/settingsfield.h"
#include "settings/settingsnotifier.h"
#include "settings/settingsstore.h"
#include "settings/windowsettings.h"
#include "support/fifowatch.h"
#include "support/testservices.h"
#include "support/tinyfilesystem.h"
#include "support/withoutfileprivileges.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <iterator>

#include <sys/stat.h>
#include <sys/sysmacros.h>

using namespace Qt::StringLiterals;

namespace {
// Each key's default as the program's requirements give it, written here by hand, so that a
// wrong default in the settings table fails. The window position is centred on the fixture's
// 1024 x 768 screen: (15360 - 12000) / 2 and (11520 - 8000) / 2 twips.
struct RequiredDefault
{
    const char* key;
    const char* value; // as QVariant writes the field: true/false, 1440, English.lng
};
constexpr RequiredDefault RequiredDefaults[] = {
    {"FirstStart", "true"},
    {"StandartHostsFile", ""},
    {"CheckForUpdate", "true"},
    {"UpdateAddress", ""},
    {"Ping_TimeOut", "100"},
    {"ZUVO_TimeOut", "60"},
    {"ShowLog", "false"},
    {"RefreshTime", "5000"},
    {"WindowState", "0"},
    {"DoNotUnloadForms", "false"},
    {"WindowPos_Height", "8000"},
    {"WindowPos_Width", "12000"},
    {"WindowPos_Left", "1680"},
    {"WindowPos_Top", "1760"},
    {"MinimizeToTray", "true"},
    {"ListType", "0"},
    {"Header1", "1440"},
    {"Header2", "1440"},
    {"Header3", "1600"},
    {"Header4", "2600"},
    {"Header5", "1600"},
    {"Header6", "1600"},
    {"HostListSortColumn", "0"},
    {"HostListSortDescending", "false"},
    {"HostListHiddenColumns", ""},
    {"UseGroupView", "false"},
    {"ShowConnectionType", "true"},
    {"ShowOnlineState", "true"},
    {"ShowActiveTimer", "true"},
    {"OneIconPerHost", "false"},
    {"AutoArrangeIcons", "true"},
    {"ShowTooltipsInListview", "true"},
    {"UseMutiThreading", "true"},
    {"ThreadPriority", "2"},
    {"DisableInstanceCheck", "false"},
    {"DisableSplashscreen", "false"},
    {"Language", "English.lng"},
    {"HelpFile", "NONE"},
    {"EvtAfterWake", ""},
    {"EvtBeforeWake", ""},
    {"EvtStateChange", ""},
    {"bEvtAfterWake", "false"},
    {"bEvtBeforeWake", "false"},
    {"bEvtStateChange", "false"},
    {"DisplayStateChangedNotification", "true"},
    {"ShutdownPln", ""},
    {"ZuvoDestinationPort", "9"},
    {"BindToAddress", ""},
    // Beyond the original keys: a moved host is followed unless asked not to; the wire stays as it
    // was unless asked for more.
    {"FollowHostsByMac", "true"},
    {"WakeExtraDestinations", "false"},
    // Nobody's ARP request wakes a host until this is asked for.
    {"WakeOnDemand", "false"},
    {"WakeOnDemandIgnore", ""},
    {"WakeOnDemandProxy", "false"},
    // No sites until the user maps subnets to relays.
    {"Sites", ""},
    {"SitesBroker", ""},
    {"SitesBrokerUser", ""},
    {"SitesBrokerCaFile", ""},
    {"SitesPasswordFile", ""},
    // The web page inside the window is off, and on loopback when switched on.
    {"WebAccess", "false"},
    {"WebAccessAddress", "127.0.0.1"},
    {"WebAccessPort", "8787"},
    {"WebAccessCertificate", ""},
    {"WebAccessKey", ""},
    // No webhooks until the user names a receiver.
    {"WebhookUrls", ""},
    // Home Assistant learns of the hosts only when asked to.
    {"HomeAssistantDiscovery", "false"},
    // The history lives in the data folder and keeps a little more than a year.
    {"HistoryFile", ""},
    {"HistoryRetentionDays", "400"},
};
} // namespace

// Every test works on a real settings file in a temporary config home.
class TestSettingsStore : public QObject
{
    Q_OBJECT

    QDir m_home;
    // Set by main(). When it is false the full-disk test skips itself, and the others run in an
    // ordinary folder.
    bool m_tiny; // the store's folder is a small file system of its own

    // main() builds the same path for the small file system. The two must agree, or the full-disk
    // test would fill a different file system from the one the store writes to.
    QString storeFolder() const { return m_home.filePath(QStringLiteral("Tessvan")); }
    QString storePath() const { return m_home.filePath(QStringLiteral("Tessvan/Quorvel.conf")); }

    // A file that cannot be opened gives an empty array, the same result as an empty file.
    static QByteArray fileBytes(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Writes the bytes as they are instead of going through QSettings, which would add its own
    // quoting and escapes and so hide what a hand-edited file looks like.
    void writeStore(const QByteArray& ini)
    {
        QDir().mkpath(storeFolder());
        // The file is closed, and its text flushed, when this object goes out of scope, so a load
        // after this helper sees all of it.
        QFile file(storePath());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(ini);
    }

    // The state of one program run, wired to a store. The order of the members matters: they are
    // built in the order declared and destroyed in reverse, so the notifier and the store, which
    // refer to the others, come last. A second Fixture in the same test acts like a restart: its
    // memory is fresh while the file stays.
    struct Fixture
    {
        TestServices t;
        AppSettings settings;
        StoredWindowSettings window;
        ExternalToolTable tools;
        HostInventory inventory;
        SettingsNotifier notifier{settings};
        SettingsStore store{t.services, {settings, window, tools, inventory, t.lang, &notifier}};
    };

public:
    TestSettingsStore(const QString& home, bool tiny) : m_home(home), m_tiny(tiny) {}

private slots:
    // Must run before the first store is opened, since the variable decides where the store looks
    // for its file. storeLivesInConfigHome() confirms that the folder the store picks is the one
    // storePath() names.
    void initTestCase() { qputenv("XDG_CONFIG_HOME", m_home.path().toLocal8Bit()); }
    // Runs while the QTemporaryDir in main() still exists, so the small file system is removed
    // before the home around it is deleted.
    void cleanupTestCase()
    {
        if (m_tiny)
            removeTinyFileSystem(storeFolder());
    }

    // QTest calls this before each test function and before each data row. A file that does not
    // exist is no problem, because the result of the removal is ignored.
    void init() { QFile::remove(storePath()); }

    void storeLivesInConfigHome() { QCOMPARE(SettingsStore::openStore()->fileName(), storePath()); }

    // A load of an empty store: every key takes its default, the window is centred on the
    // screen, no host stays selected, one empty tool, the language is loaded, nothing asked.
    void emptyStoreGivesDefaults()
    {
        Fixture f;
        // A selection is planted so that the -1 expected further down can only come from the load.
        f.inventory.selectedHost = 4;
        f.store.loadSettings();
        const AppSettings d = AppSettings::defaults();
        for (const SettingsTable::Setting& setting : SettingsTable::Settings) {
            // Only rows that fall back to the table's own value can be compared with the built-in
            // defaults. defaultsOfEveryKey() checks the others on the loaded settings alone.
            if (setting.fallback != SettingsTable::Fallback::Table)
                continue;
            // The fields have different types, so both sides are turned into text by QVariant;
            // that gives the lambda one return type for whichever field it is handed.
            const QString loaded = SettingsTable::withField(f.settings, setting.field, [](const auto& value) {
                return QVariant::fromValue(value).toString();
            });
            const QString built = SettingsTable::withField(
                d, setting.field, [](const auto& value) { return QVariant::fromValue(value).toString(); });
            QVERIFY2(loaded == built, setting.key);
        }
        QCOMPARE(f.inventory.selectedHost, -1);
        // A centred window of 12000 x 8000 twips.
        const QRectF geometry = f.window.windowGeometry();
        QCOMPARE(geometry.size(), QSizeF(12000, 8000));
        // On a screen of 15360 x 11520 twips the centre is (7680, 5760), and the window reaches it
        // from its corner: 1680 + 12000 / 2 = 7680 and 1760 + 8000 / 2 = 5760.
        QCOMPARE(geometry.center(),
                 QPointF(f.window.screenSize().width() / 2, f.window.screenSize().height() / 2));
        QCOMPARE(f.tools.entries().size(), 1);
        QVERIFY(f.tools.entries().first().toolName.isEmpty());
        QVERIFY(f.t.logged(QStringLiteral("Language English.lng loaded.")));
        QVERIFY(f.t.prompts.messages.isEmpty());
    }

    void defaultsOfEveryKey_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        for (const RequiredDefault& required : RequiredDefaults)
            QTest::newRow(required.key)
                << QString::fromLatin1(required.key) << QString::fromLatin1(required.value);
    }

    // Both ways to the defaults: a load of an empty store, and the built-in values.
    void defaultsOfEveryKey()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        const auto row =
            std::find_if(SettingsTable::Settings.begin(), SettingsTable::Settings.end(),
                         [&key](const SettingsTable::Setting& s) { return key == QLatin1String(s.key); });
        // Has to come before the lambda below is called, because the lambda dereferences the row
        // and a key that is not in the table gives the end iterator.
        QVERIFY2(row != SettingsTable::Settings.end(), "the key is missing from the settings table");
        const auto text = [row](const AppSettings& settings) {
            return SettingsTable::withField(settings, row->field,
                                            [](const auto& v) { return QVariant::fromValue(v).toString(); });
        };
        Fixture f;
        f.store.loadSettings();
        QCOMPARE(text(f.settings), value);
        if (row->fallback == SettingsTable::Fallback::Table)
            QCOMPARE(text(AppSettings::defaults()), value);
    }

    // A key added to the table needs its default pinned above.
    void everyKeyHasItsDefaultPinned()
    {
        for (const SettingsTable::Setting& setting : SettingsTable::Settings) {
            // The keys are compared by their text, not by their address. defaultsOfEveryKey()
            // looks up the pinned keys in the table and this test looks up the table's keys among
            // the pinned ones, so together they hold both lists to the same set of keys.
            const bool pinned = std::any_of(std::begin(RequiredDefaults), std::end(RequiredDefaults),
                                            [&setting](const RequiredDefault& required) {
                                                return qstrcmp(required.key, setting.key) == 0;
                                            });
            QVERIFY2(pinned, setting.key);
        }
    }

    // Followers of the options learn what a load and a save brought, each change once.
    void loadAndSaveAnnounceWhatChanged()
    {
        Fixture f;
        f.store.loadSettings();
        // The spy is attached after the first load, so whatever that load announced is not
        // counted.
        QSignalSpy changed(&f.notifier, &SettingsNotifier::changed);

        // The keys left out of this file take their defaults, which the settings already hold from
        // the first load. That is why only these two count as changed.
        writeStore("[Settings]\nRefreshTime=7000\nListType=2\n");
        f.store.loadSettings();
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.takeFirst().at(0).toStringList(),
                 (QStringList{QStringLiteral("RefreshTime"), QStringLiteral("ListType")}));

        // The field is changed directly, without telling anyone; it is the save that announces it.
        // takeFirst() empties the spy each time, so every count below starts from zero.
        f.settings.minimizeToTray = false;
        f.store.saveSettings();
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.takeFirst().at(0).toStringList(), QStringList{QStringLiteral("MinimizeToTray")});

        // Nothing new: a second save, and a load of what was just saved.
        f.store.saveSettings();
        f.store.loadSettings();
        QCOMPARE(changed.count(), 0);
        QVERIFY(f.t.prompts.messages.isEmpty());
    }

    void roundTripKeepsEveryValue()
    {
        Fixture first;
        first.store.loadSettings();
        AppSettings& s = first.settings;
        s.standardHostsFile = QStringLiteral("/home/me/Hosts.xml");
        s.pingTimeout = 250;
        s.zuvoTimeout = 90;
        s.refreshTime = 2000;
        s.useMultiThreading = false;
        s.threadPriority = 4;
        s.disableInstanceCheck = true;
        s.checkForUpdate = false;
        s.listType = 3;
        s.oneIconPerHost = true;
        s.hostListSortColumn = 3;
        s.hostListSortDescending = true;
        s.hostListHiddenColumns = QStringLiteral("1,4");
        s.language = QStringLiteral("German.lng");
        s.eventOnStateChange = QStringLiteral("notify-send %name%");
        s.runEventOnStateChange = true;
        s.shutdownPlugin = QStringLiteral("DornquillWinShutdown.cWinShutdown");
        s.zuvoDestinationPort = 7;
        s.bindToAddress = QStringLiteral("127.0.0.1");
        first.window.applyShowLog(true);
        first.window.applyWindowSize(9000, 6000);
        first.window.applyWindowPosition(300, 450);
        first.window.applyColumnWidths({100, 200, 300, 400, 500, 600});
        first.tools.addExternalTool(first.t.services, QStringLiteral("Ping|ping %ip%"));
        first.tools.addExternalTool(first.t.services, QStringLiteral("SSH|ssh %name%"));
        first.store.saveSettings();
        QVERIFY(first.t.prompts.messages.isEmpty());

        Fixture second;
        second.store.loadSettings();
        const AppSettings& r = second.settings;
        QCOMPARE(r.standardHostsFile, s.standardHostsFile);
        QCOMPARE(r.pingTimeout, 250);
        QCOMPARE(r.zuvoTimeout, 90);
        QCOMPARE(r.refreshTime, 2000);
        QVERIFY(!r.useMultiThreading);
        QCOMPARE(r.threadPriority, qint16(4));
        QVERIFY(r.disableInstanceCheck);
        QVERIFY(!r.checkForUpdate);
        QVERIFY(r.showLog);
        QCOMPARE(r.listType, qint16(3));
        QVERIFY(r.oneIconPerHost);
        QCOMPARE(r.hostListSortColumn, qint16(3));
        QVERIFY(r.hostListSortDescending);
        QCOMPARE(r.hostListHiddenColumns, QStringLiteral("1,4"));
        QCOMPARE(r.language, QStringLiteral("German.lng"));
        QCOMPARE(r.eventOnStateChange, s.eventOnStateChange);
        QVERIFY(r.runEventOnStateChange);
        QCOMPARE(r.shutdownPlugin, s.shutdownPlugin);
        QCOMPARE(r.zuvoDestinationPort, 7);
        QCOMPARE(r.bindToAddress, QStringLiteral("127.0.0.1"));
        QCOMPARE(second.window.windowGeometry(), QRectF(300, 450, 9000, 6000));
        QCOMPARE(r.header, (std::array<double, 6>{100, 200, 300, 400, 500, 600}));
        QCOMPARE(second.tools.entries().size(), 2);
        QCOMPARE(second.tools.entries().at(1).toolCommand, QStringLiteral("ssh %name%"));
        QVERIFY(r.firstStart); // never written by a save

        // The store keeps booleans as 1/0 in the [Settings] group.
        QSettings raw(storePath(), QSettings::IniFormat);
        QCOMPARE(raw.value(QStringLiteral("Settings/ShowLog")).toString(), QStringLiteral("1"));
        QCOMPARE(raw.value(QStringLiteral("Settings/UseMutiThreading")).toString(), QStringLiteral("0"));
        QVERIFY(!raw.contains(QStringLiteral("Settings/FirstStart")));
        QVERIFY(!raw.contains(QStringLiteral("Settings/HelpFile")));
    }

    void handWrittenBooleans_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("result");
        QTest::newRow("True") << QByteArray("True") << true;
        QTest::newRow("FALSE") << QByteArray("FALSE") << false;
        QTest::newRow("true") << QByteArray("true") << true;
        // Besides the 1 and 0 that a save writes, the words are accepted in different cases and -1
        // counts as true.
        QTest::newRow("-1") << QByteArray("-1") << true;
        QTest::newRow("0") << QByteArray("0") << false;
    }
    void handWrittenBooleans()
    {
        QFETCH(QByteArray, value);
        QFETCH(bool, result);
        writeStore("[Settings]\nShowLog=" + value + "\nOneIconPerHost=" + value + "\n");
        Fixture f;
        f.store.loadSettings();
        QCOMPARE(f.settings.showLog, result);
        // The log switch is held by the settings and by the window, and a load must bring both to
        // the same value.
        QCOMPARE(f.window.showLogChecked(), result);
        QCOMPARE(f.settings.oneIconPerHost, result);
        QVERIFY(f.t.prompts.messages.isEmpty());
    }

    // Tools are read by number from Tool0 until a number is missing. Here Tool1 is missing, so
    // Tool2 is never reached although the file holds it. The single backslash that ends up in the
    // file is how the ini format separates groups, so the key reads as Settings/Tools/Tool0.
    void toolsStopAtFirstGap()
    {
        writeStore("[Settings]\nTools\\Tool0=Ping|ping %ip%\nTools\\Tool2=Trace|traceroute %ip%\n");
        Fixture f;
        f.store.loadSettings();
        QCOMPARE(f.tools.entries().size(), 1);
        QCOMPARE(f.tools.entries().first().toolName, QStringLiteral("Ping"));
    }

    // A tool needs exactly one bar: "no bar" has none and "a|b|c" has two. Unlike a missing
    // number, an invalid text does not end the reading, so Tool2 is still found and becomes the
    // first entry.
    void invalidToolTextsAreSkipped()
    {
        writeStore("[Settings]\nTools\\Tool0=no bar\nTools\\Tool1=a|b|c\nTools\\Tool2=Ok|cmd\n");
        Fixture f;
        f.store.loadSettings();
        QCOMPARE(f.tools.entries().size(), 1);
        QCOMPARE(f.tools.entries().first().toolName, QStringLiteral("Ok"));
    }

    // Three tools are loaded and replaced by one. If the save only overwrote Tool0, then Tool1 and
    // Tool2 would still follow it without a gap, and the next load would bring back the tools the
    // user had removed.
    void saveDropsStaleTools()
    {
        writeStore("[Settings]\nTools\\Tool0=A|a\nTools\\Tool1=B|b\nTools\\Tool2=C|c\n");
        Fixture f;
        f.store.loadSettings();
        f.tools.clearExternalTools(f.t.services);
        f.tools.addExternalTool(f.t.services, QStringLiteral("Only|one"));
        f.store.saveSettings();
        QSettings raw(storePath(), QSettings::IniFormat);
        raw.beginGroup(QStringLiteral("Settings/Tools"));
        QCOMPARE(raw.childKeys(), QStringList{QStringLiteral("Tool0")});
        QCOMPARE(raw.value(QStringLiteral("Tool0")).toString(), QStringLiteral("Only|one"));
    }

    void minimisedIsRestoredNormal()
    {
        writeStore("[Settings]\nWindowState=1\n");
        Fixture f;
        f.store.loadSettings();
        // The settings keep the state as it was read, while the window gets 0, so a program closed
        // while minimised does not start out of sight.
        QCOMPARE(f.settings.windowState, qint16(1));
        QCOMPARE(f.window.windowState(), qint16(0));
    }

    void maximisedSaveKeepsNormalGeometry()
    {
        writeStore("[Settings]\nWindowPos_Left=100\nWindowPos_Top=200\nWindowPos_Width=7000\nWindowPos_"
                   "Height=5000\n");
        Fixture f;
        f.store.loadSettings();
        // The state is applied before the size because the size stands for that of a maximised
        // window. It must not replace the normal one: the save writes the loaded 7000, not 99999,
        // together with state 2.
        f.window.applyWindowState(2);
        f.window.applyWindowSize(99999, 99999); // what a maximised window would report
        f.store.saveSettings();
        QSettings raw(storePath(), QSettings::IniFormat);
        QCOMPARE(raw.value(QStringLiteral("Settings/WindowPos_Width")).toString(), QStringLiteral("7000"));
        QCOMPARE(raw.value(QStringLiteral("Settings/WindowState")).toString(), QStringLiteral("2"));
    }

    // A bad value costs its own key alone: one message names the key, the file and the value, that
    // key takes its default, and every key after it loads (the tools too), nothing as zero.
    void badValueIsNamedAndTheRestLoads_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("why");
        QTest::newRow("letters for a number") << QByteArray("RefreshTime=fast") << u"not a number"_s;
        QTest::newRow("beyond 16 bits") << QByteArray("WindowState=70000") << u"out of range"_s;
        QTest::newRow("neither word nor number") << QByteArray("ShowLog=maybe") << u"neither True"_s;
    }

    void badValueIsNamedAndTheRestLoads()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, why);
        writeStore("[Settings]\nPing_TimeOut=250\n" + line +
                   "\nListType=2\nZuvoDestinationPort=7\nTools\\Tool0=ed|/usr/bin/ed\n");
        Fixture f;
        f.store.loadSettings();
        const AppSettings d = AppSettings::defaults();
        QCOMPARE(f.settings.pingTimeout, 250);
        QCOMPARE(f.settings.refreshTime, d.refreshTime);
        QCOMPARE(f.settings.windowState, d.windowState);
        QCOMPARE(f.settings.showLog, d.showLog);
        QCOMPARE(f.settings.listType, qint16(2));
        QCOMPARE(f.settings.zuvoDestinationPort, 7);
        QCOMPARE(f.settings.language, d.language);
        QCOMPARE(f.settings.minimizeToTray, d.minimizeToTray);
        QCOMPARE(f.tools.entries().size(), 1);
        QCOMPARE(f.t.prompts.messages.size(), 1);
        const QString text = f.t.prompts.messages.first().text;
        QVERIFY2(text.contains(QString::fromLatin1(line)) && text.contains(storePath()) && text.contains(why),
                 qPrintable(text));
        QVERIFY2(!text.contains(u"LoadSettings@"_s), qPrintable(text));
    }

    // The bad value is written back as the user typed it, to be mended by hand; the keys read are
    // saved as the run has them.
    void aBadValueIsKeptAsTyped()
    {
        writeStore("[Settings]\nRefreshTime=abc\nZuvoDestinationPort=40009\nEvtAfterWake=keep me, a,b; c\n"
                   "WindowPos_Left=1500\nHeader2=900\nLanguage=German.lng\nTools\\Tool0=ed|/usr/bin/ed\n");
        Fixture f;
        f.store.loadSettings();
        QCOMPARE(f.settings.zuvoDestinationPort, 40009);
        QCOMPARE(f.settings.refreshTime, 5000);
        f.window.applyColumnWidths({1, 2, 3, 4, 5, 6});
        f.settings.pingTimeout = 300;
        f.store.saveSettings();

        QSettings raw(storePath(), QSettings::IniFormat);
        QCOMPARE(raw.value(QStringLiteral("Settings/RefreshTime")).toString(), QStringLiteral("abc"));
        QCOMPARE(raw.value(QStringLiteral("Settings/ZuvoDestinationPort")).toString(),
                 QStringLiteral("40009"));
        QCOMPARE(raw.value(QStringLiteral("Settings/EvtAfterWake")).toString(),
                 QStringLiteral("keep me, a,b; c"));
        QCOMPARE(raw.value(QStringLiteral("Settings/WindowPos_Left")).toString(), QStringLiteral("1500"));
        QCOMPARE(raw.value(QStringLiteral("Settings/Header2")).toString(), QStringLiteral("2"));
        QCOMPARE(raw.value(QStringLiteral("Settings/Language")).toString(), QStringLiteral("German.lng"));
        QCOMPARE(raw.value(QStringLiteral("Settings/Tools/Tool0")).toString(),
                 QStringLiteral("ed|/usr/bin/ed"));
        QCOMPARE(raw.value(QStringLiteral("Settings/Ping_TimeOut")).toString(), QStringLiteral("300"));
    }

    // After a load with a bad value, what the user sets in the options dialog is saved with the user's
    // value; the bad key left alone keeps what the file holds.
    void optionsSetAfterAStoppedLoadAreSaved_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        // An empty edit matches none of the branches in the test, so the port is all that changes
        // in this row.
        QTest::newRow("nothing but the port") << QString() << u"ZuvoDestinationPort"_s << u"4000"_s;
        QTest::newRow("slider") << u"zuvoTimeout"_s << u"ZUVO_TimeOut"_s << u"90"_s;
        QTest::newRow("event command") << u"EvtAfterWake"_s << u"EvtAfterWake"_s << u"notify-send up"_s;
        QTest::newRow("check box") << u"MinimizeToTray"_s << u"MinimizeToTray"_s << u"1"_s;
        QTest::newRow("tools") << u"tools"_s << u"Tools/Tool0"_s << u"ping|ping -c 3 %1"_s;
    }

    void optionsSetAfterAStoppedLoadAreSaved()
    {
        QFETCH(QString, edit);
        QFETCH(QString, key);
        QFETCH(QString, value);
        writeStore("[Settings]\nPing_TimeOut=abc\nZUVO_TimeOut=240\nRefreshTime=7000\nMinimizeToTray=0\n"
                   "ThreadPriority=3\nEvtAfterWake=keep me\nZuvoDestinationPort=40009\n"
                   "Tools\\Tool0=ed|/usr/bin/ed\n");
        const QList<std::pair<QString, QString>> stored = {
            {u"ZUVO_TimeOut"_s, u"240"_s},          {u"RefreshTime"_s, u"7000"_s},
            {u"MinimizeToTray"_s, u"0"_s},          {u"ThreadPriority"_s, u"3"_s},
            {u"EvtAfterWake"_s, u"keep me"_s},      {u"ZuvoDestinationPort"_s, u"4000"_s},
            {u"Tools/Tool0"_s, u"ed|/usr/bin/ed"_s}};
        Fixture f;
        f.store.loadSettings();
        ProgramOptions options(f.t.services, f.settings, f.tools);
        ProgramOptionsForm form = options.formOfSettings();
        form.portText = u"4000"_s;
        if (edit == u"zuvoTimeout")
            form.zuvoTimeout = 90;
        else if (edit == u"EvtAfterWake")
            form.eventAfterWake = value;
        else if (edit == u"MinimizeToTray")
            form.minimizeToTray = true;
        else if (edit == u"tools")
            form.tools = QStringList{value};
        QVERIFY(options.commit(form));
        f.store.saveSettings();

        QSettings raw(storePath(), QSettings::IniFormat);
        QCOMPARE(raw.value(u"Settings/Ping_TimeOut"_s).toString(), u"abc"_s);
        for (const auto& [name, kept] : stored) {
            const QString expected = name == key ? value : kept;
            QVERIFY2(raw.value(u"Settings/"_s + name).toString() == expected,
                     qPrintable(name + u" = "_s + raw.value(u"Settings/"_s + name).toString()));
        }
    }

    // Values typed into the file by hand are read as typed and never written back changed.
    void handTypedValuesAreKept_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("value");
        QTest::newRow("unquoted comma") << QByteArray("echo a,b") << QStringLiteral("echo a,b");
        QTest::newRow("comma and blank") << QByteArray("echo a, b") << QStringLiteral("echo a, b");
        QTest::newRow("semicolon") << QByteArray("sh -c x; echo y") << QStringLiteral("sh -c x; echo y");
        QTest::newRow("quotes inside")
            << QByteArray("notify-send \"%1 is up\" now") << QStringLiteral("notify-send \"%1 is up\" now");
        // Quotes around the whole value belong to the ini format and fall away, whereas quotes
        // inside the value, as in the row before, are part of the text.
        QTest::newRow("quoted as a whole") << QByteArray("\"a,b; c\"") << QStringLiteral("a,b; c");
        QTest::newRow("plain") << QByteArray("/usr/bin/wall %1") << QStringLiteral("/usr/bin/wall %1");
        // The file holds two backslashes, the ini escape for one, so the value read has a single
        // backslash.
        QTest::newRow("escaped backslash") << QByteArray("C:\\\\tools") << QStringLiteral("C:\\tools");
    }

    void handTypedValuesAreKept()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, value);
        writeStore("[Settings]\nEvtAfterWake=" + line + "\nTools\\Tool0=t|" + line + "\n");
        // The first run reads the hand-typed line and the second reads what the save made of it.
        // Quotes or backslashes added or lost on the way out would show up only in the second run.
        for (int run = 0; run < 2; ++run) {
            Fixture f;
            f.store.loadSettings();
            QCOMPARE(f.settings.eventAfterWake, value);
            // Quoted as a whole, the tool's line keeps its quotes: they are not around the whole value.
            QCOMPARE(f.tools.entries().first().toolCommand,
                     line.startsWith('"') ? QString::fromUtf8(line) : value);
            QVERIFY(f.t.prompts.messages.isEmpty());
            f.store.saveSettings(); // the second run reads what the first wrote
        }
    }

    void unusableValuesTakeTheirDefaults_data()
    {
        QTest::addColumn<QByteArray>("ini");
        // These values are proper numbers but of no use: a time-out must be above zero and a port
        // must lie between 1 and 65535.
        QTest::newRow("time-out 0") << QByteArray("Ping_TimeOut=0");
        QTest::newRow("negative time-out") << QByteArray("Ping_TimeOut=-5");
        QTest::newRow("port 0") << QByteArray("ZuvoDestinationPort=0");
        QTest::newRow("port above 65535") << QByteArray("ZuvoDestinationPort=70000");
    }

    void unusableValuesTakeTheirDefaults()
    {
        QFETCH(QByteArray, ini);
        writeStore("[Settings]\n" + ini + "\n");
        Fixture f;
        f.store.loadSettings();
        // Each row spoils one of the two keys and leaves the other out of the file, so both must
        // end at their defaults whichever row runs.
        QCOMPARE(f.settings.pingTimeout, 100);
        QCOMPARE(f.settings.zuvoDestinationPort, 9);
        // The warning repeats the key and the value as typed, such as "ZuvoDestinationPort=70000",
        // and is logged once. The user is not prompted, in contrast to a value that cannot be read
        // at all.
        QCOMPARE(f.t.lines.filter(QStringLiteral("Warning: The setting ") + QString::fromLatin1(ini)).size(),
                 1);
        QVERIFY(f.t.prompts.messages.isEmpty());
    }

    void outOfRangeIntegerIsAnError()
    {
        writeStore("[Settings]\nWindowState=70000\n");
        Fixture f;
        f.store.loadSettings();
        QCOMPARE(f.t.prompts.messages.size(), 1);
        QVERIFY(f.t.prompts.messages.first().text.contains(QLatin1String("WindowState=70000")));
    }

    void pluginSectionsShareTheStore()
    {
        Fixture f;
        f.store.saveSettings();
        {
            // The inner scope destroys this QSettings, which writes the plugin's value to the file
            // before the next save begins. That save must then leave groups other than its own as
            // they are.
            const auto store = SettingsStore::openStore();
            store->setValue(QStringLiteral("WinShutdownSettings/Force"), QStringLiteral("1"));
        }
        f.store.saveSettings();
        QSettings raw(storePath(), QSettings::IniFormat);
        QCOMPARE(raw.value(QStringLiteral("WinShutdownSettings/Force")).toString(), QStringLiteral("1"));
    }

    // A save that meets a full disk is reported, and the store keeps what it held.
    void failedSaveKeepsTheStoreAndIsReported()
    {
        if (!m_tiny)
            QSKIP("needs a private tmpfs (Linux, CAP_SYS_ADMIN)");
        writeStore("[Settings]\nRefreshTime=2000\nShowLog=1\n");
        Fixture f;
        f.store.loadSettings();
        // Taken after the load, so that the comparison covers the failed save and nothing else.
        const QByteArray before = fileBytes(storePath());
        const QString filler = storeFolder() + QStringLiteral("/filler");
        // Uses up the space that is left, so the save below has no room to write.
        fillUp(filler);
        f.settings.refreshTime = 9000;
        f.store.saveSettings();
        // The filler goes before the checks: a failed check returns at once and would leave the
        // disk full for the tests that follow.
        QFile::remove(filler);
        QCOMPARE(fileBytes(storePath()), before);
        QCOMPARE(f.t.prompts.messages.size(), 1);
        QVERIFY2(f.t.prompts.messages.first().text.contains(QLatin1String("SaveSettings()@")),
                 qPrintable(f.t.prompts.messages.first().text));
        QVERIFY(f.t.prompts.messages.first().text.contains(storePath()));
    }

    // A settings file that is no regular file is refused like a hosts file: said once, the defaults
    // used, never opened (a FIFO would stop every mode, the plug-ins' reads too) and never replaced
    // (the save used to rename a new file over the device a link named).
    void settingsFileThatIsNoRegularFileIsRefused_data()
    {
        QTest::addColumn<bool>("device");
        QTest::addColumn<bool>("throughLink");
        QTest::newRow("FIFO") << false << false;
        QTest::newRow("link to a FIFO") << false << true;
        QTest::newRow("link to a device") << true << true;
    }

    void settingsFileThatIsNoRegularFileIsRefused()
    {
        QFETCH(bool, device);
        QFETCH(bool, throughLink);
        if (device && !m_tiny)
            QSKIP("needs a private tmpfs for a device node of its own (Linux, CAP_SYS_ADMIN)");
        QDir().mkpath(storeFolder());
        const QString node = throughLink ? storeFolder() + u"/node"_s : storePath();
        const QByteArray nodeName = QFile::encodeName(node);
        // A device node of this test's own file system, of no driver.
        QVERIFY(device ? ::mknod(nodeName.constData(), S_IFCHR | 0600, makedev(0, 0)) == 0
                       : ::mkfifo(nodeName.constData(), 0600) == 0);
        if (throughLink)
            QVERIFY(QFile::link(node, storePath()));
        FifoWatch watch(node);
        {
            Fixture f;
            QVERIFY(!f.store.readDisableSplashscreen());
            f.store.loadSettings();
            QCOMPARE(f.settings.refreshTime, AppSettings::defaults().refreshTime);
            QCOMPARE(f.t.prompts.messages.size(), 1);
            const QString text = f.t.prompts.messages.first().text;
            QVERIFY2(text.contains(storePath()) && text.contains(u"not a regular file"_s), qPrintable(text));
            // What else reads the store in this run (the plug-ins) finds an empty one.
            QVERIFY(!QSettings(u"Tessvan"_s, u"Quorvel"_s).contains(u"Settings/RefreshTime"_s));
            f.settings.refreshTime = 9000;
            f.store.saveSettings();
            f.store.writeFirstStartDone();
            QCOMPARE(f.t.prompts.messages.size(), 1);
        }
        QVERIFY2(!watch.wasWaitedOn(), "the settings file was opened");
        struct stat info = {};
        QVERIFY(::stat(nodeName.constData(), &info) == 0);
        QVERIFY(device ? S_ISCHR(info.st_mode) : S_ISFIFO(info.st_mode));
        QCOMPARE(QFileInfo(storePath()).isSymLink(), throughLink);
        QFile::remove(storePath());
        QFile::remove(node);
        // The run's stand-in store is gone with the run.
        QCOMPARE(SettingsStore::openStore()->fileName(), storePath());
    }

    // Edited through a link, the settings file stays a link and its target gets the values.
    void settingsFileThroughALinkIsSavedInItsTarget()
    {
        QDir().mkpath(storeFolder());
        const QString real = storeFolder() + u"/real.conf"_s;
        QFile::remove(real);
        {
            QFile file(real);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("[Settings]\nRefreshTime=7000\n");
        }
        QVERIFY(QFile::link(real, storePath()));
        Fixture f;
        f.store.loadSettings();
        QCOMPARE(f.settings.refreshTime, 7000);
        f.settings.refreshTime = 9000;
        f.store.saveSettings();
        QVERIFY(f.t.prompts.messages.isEmpty());
        QVERIFY(QFileInfo(storePath()).isSymLink());
        QCOMPARE(QSettings(real, QSettings::IniFormat).value(u"Settings/RefreshTime"_s).toString(),
                 u"9000"_s);
        QFile::remove(real);
    }

    // In a folder that cannot be written to, the settings are not saved, and the message says why; the
    // file is never rewritten in place.
    void saveInAnUnwritableFolderIsRefusedWithTheReason()
    {
        writeStore("[Settings]\nRefreshTime=2000\n");
        const QByteArray before = fileBytes(storePath());
        QVERIFY(QFile::setPermissions(storeFolder(), QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                                                         QFileDevice::ReadGroup | QFileDevice::ExeGroup));
        Fixture f;
        const bool ran = runWithoutFilePrivileges([&] {
            f.store.loadSettings();
            f.settings.refreshTime = 9000;
            f.store.saveSettings();
        });
        QFile::setPermissions(storeFolder(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        if (!ran)
            QSKIP("the file permissions cannot be made to bind this test");
        QCOMPARE(fileBytes(storePath()), before);
        QCOMPARE(f.t.prompts.messages.size(), 1);
        const QString text = f.t.prompts.messages.first().text;
        QVERIFY2(text.contains(u"SaveSettings()@"_s) && text.contains(storePath()) &&
                     text.contains(u"cannot be written to"_s),
                 qPrintable(text));
    }

    // Round trips show that an ordinary save never writes this key. Here the start-up call writes
    // it first, and the load that follows finds it and gives false instead of the default true.
    void firstStartIsWrittenOnlyByStartUp()
    {
        Fixture f;
        f.store.writeFirstStartDone();
        f.store.loadSettings();
        QVERIFY(!f.settings.firstStart);
    }
};

// Written out in place of a QTEST macro because the test object takes arguments and the folder has
// to be prepared before the application object exists.
int main(int argc, char** argv)
{
    // The store's folder is made a small file system before any thread starts.
    QTemporaryDir home;
    // An empty result means that the small file system could not be made. The run goes on without
    // it, and only the full-disk test is skipped.
    const bool tiny = !makeTinyFileSystem(home.filePath(QStringLiteral("Tessvan"))).isEmpty();
    QCoreApplication app(argc, argv);
    TestSettingsStore test(home.path(), tiny);
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_settingsstore.moc"
