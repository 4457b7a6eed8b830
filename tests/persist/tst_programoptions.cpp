/*
 * Tests the logic behind the options dialog without a window. ProgramOptions turns stored settings
 * into a ProgramOptionsForm, a test edits the form as a user would, and commit() either stores the
 * whole form or refuses it. OptionsFixture connects hooks that append side effects to calls, so a
 * test can check which of them ran and in what order. A refused form shows as false from commit(),
 * one critical message, and settings and tools left as they were. The helpers for the refresh
 * interval, the port and the tool entries are called directly with tables of values.
 */
#include "core/externaltools.h"
#include "settings/appsettings.h"
#include "settings/programoptions.h"
#include "settings/settingsnotifier.h"
#include "support/testservices.h"
#include "wake/packetsocket.h"

#include <QTest>

namespace {
// Options as the user left them, with a hooks recorder.
struct OptionsFixture
{
    // options and notifier are built from the members above them, so those have to stay declared
    // first.
    TestServices test;
    AppSettings settings = AppSettings::defaults();
    ExternalToolTable tools;
    ProgramOptions options{test.services, settings, tools};
    SettingsNotifier notifier{settings};
    QStringList calls;

    OptionsFixture()
    {
        // The hook below knows this plug-in, so a form committed without touching the plug-in
        // passes the check. It also differs from the empty value that "(None)" stores, which makes
        // an unwanted change visible.
        settings.shutdownPlugin = QStringLiteral("DornquillWinShutdown.cWinShutdown");
        // One entry to start with, so that a refused form with an emptied tool list can be told
        // from an accepted one.
        tools.addExternalTool(test.services, QStringLiteral("ssh|xterm -e ssh %1"));
        // The hooks capture this fixture, so a copy would still record into the original. Build it
        // in place in each test.
        ProgramOptions::Hooks hooks;
        // Returns -1 for a name that is not known, which is what makes commit() refuse
        // "Some.Other".
        hooks.pluginId = [](const QString& progId) {
            return progId == QLatin1String("DornquillWinShutdown.cWinShutdown") ? 1 : -1;
        };
        // The status cycle follows RefreshTime through the notifier.
        QObject::connect(&notifier, &SettingsNotifier::changed, [this](const QStringList& keys) {
            // Changes to other keys leave no entry, so calls has a "refresh" item when the
            // interval changed and none otherwise.
            if (keys.contains(QLatin1String("RefreshTime")))
                calls.append(QStringLiteral("refresh %1").arg(settings.refreshTime));
        });
        // Passes no list of keys. The notifier was built on the same settings object and hands the
        // changed keys to the connection above.
        hooks.announceChanges = [this] {
            notifier.announceChanges();
        };
        hooks.applyLanguage = [this](const QString& file) {
            calls.append(QStringLiteral("language ") + file);
        };
        hooks.saveSettings = [this] {
            calls.append(QStringLiteral("save"));
        };
        hooks.refreshGroupList = [this] {
            calls.append(QStringLiteral("groups"));
        };
        // This asks the packet socket itself, so the result depends on the machine that runs the
        // test. The rows therefore use loopback, which is present, and 192.0.2.x, a range reserved
        // for documentation.
        hooks.canSendFrom = [](const QString& address) {
            return PacketSocket::canSendFrom(address);
        };
        options.setHooks(hooks);
    }
};
} // namespace

class TestProgramOptions : public QObject
{
    Q_OBJECT

private slots:
    void refreshIntervalShown_data();
    void refreshIntervalShown();
    void storedValuesOutsideSlidersAreClamped();
    void portText_data();
    void portText();
    void toolEntries_data();
    void toolEntries();
    void okWritesAppliesAndSavesInOrder();
    void badInputKeepsEverySetting_data();
    void badInputKeepsEverySetting();
    void noneStoresEmptyPlugin();
    void withoutFrameworkThePluginIsKept();
    void bindAddressChangeIsAnnounced();
    void bindAddressMustBeThisMachines_data();
    void bindAddressMustBeThisMachines();
    void initialValuesOfFailSafeStart();
};

void TestProgramOptions::refreshIntervalShown_data()
{
    QTest::addColumn<qint64>("stored");
    QTest::addColumn<int>("shown");
    // 2500 ms are 2.5 s and 3500 ms are 3.5 s. Halves go to the even neighbour, where ordinary
    // rounding up would turn the first into 3.
    QTest::newRow("2500 ms rounds to the even 2") << qint64(2500) << 2;
    QTest::newRow("3500 ms rounds to the even 4") << qint64(3500) << 4;
    QTest::newRow("2600 ms") << qint64(2600) << 3;
    QTest::newRow("5000 ms") << qint64(5000) << 5;
    QTest::newRow("0 ms clamps to 1") << qint64(0) << 1;
    // Rounding comes before clamping: 0.5 goes to the even 0, and the lower limit then lifts it to
    // 1.
    QTest::newRow("500 ms rounds to 0, clamps to 1") << qint64(500) << 1;
    // 86400 s is far above the upper limit of 30.
    QTest::newRow("a day clamps to 30") << qint64(86400000) << 30;
    QTest::newRow("negative clamps to 1") << qint64(-4000) << 1;
}

void TestProgramOptions::refreshIntervalShown()
{
    QFETCH(qint64, stored);
    QFETCH(int, shown);
    QCOMPARE(ProgramOptions::refreshIntervalFromTime(stored), shown);
}

void TestProgramOptions::storedValuesOutsideSlidersAreClamped()
{
    OptionsFixture f;
    // Each of the four values misses what its control can show: 5 is below the minimum of 10, 9999
    // above the maximum of 480, 2500 ms is no whole number of seconds, and 9 lies beyond the last
    // index, 4. The form must carry the nearest value that can be shown.
    f.settings.pingTimeout = 5;
    f.settings.zuvoTimeout = 9999;
    f.settings.refreshTime = 2500;
    f.settings.threadPriority = 9;
    const ProgramOptionsForm form = f.options.formOfSettings();
    QCOMPARE(form.pingTimeout, 10);
    QCOMPARE(form.zuvoTimeout, 480);
    QCOMPARE(form.refreshInterval, 2);
    QCOMPARE(form.threadPriorityIndex, 4);
    QCOMPARE(form.tools, QStringList{QStringLiteral("ssh|xterm -e ssh %1")});
    QCOMPARE(form.shutdownPlugin, QStringLiteral("DornquillWinShutdown.cWinShutdown"));
}

void TestProgramOptions::portText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("port");
    QTest::newRow("9") << "9" << 9;
    // Blanks around the number are accepted.
    QTest::newRow("with blanks") << " 4000 " << 4000;
    QTest::newRow("highest") << "65535" << 65535;
    // 0 is also the result for text that is refused, so a caller can treat 0 as "no usable port"
    // without a separate error flag.
    QTest::newRow("0") << "0" << 0;
    QTest::newRow("too high") << "65536" << 0;
    QTest::newRow("negative") << "-9" << 0;
    QTest::newRow("not a number") << "nine" << 0;
    // The whole text has to be a number; a number at its start is not enough.
    QTest::newRow("number and text") << "9a" << 0;
    QTest::newRow("empty") << "" << 0;
}

void TestProgramOptions::portText()
{
    QFETCH(QString, text);
    QFETCH(int, port);
    QCOMPARE(ProgramOptions::portFromText(text), port);
}

void TestProgramOptions::toolEntries_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("name and command") << "ping|ping -c 3 %1" << true;
    // The text proposed for a new tool has the right form but is refused all the same, so that an
    // unedited proposal does not end up in the tool table.
    QTest::newRow("the proposal") << "Name|Command" << false;
    QTest::newRow("no bar") << "ping" << false;
    // Exactly one bar has to separate the name from the command.
    QTest::newRow("two bars") << "a|b|c" << false;
    QTest::newRow("empty") << "" << false;
}

void TestProgramOptions::toolEntries()
{
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    QCOMPARE(ProgramOptions::isToolEntry(text), accepted);
}

void TestProgramOptions::okWritesAppliesAndSavesInOrder()
{
    OptionsFixture f;
    // Starting from the stored settings keeps the fields that the test does not touch valid, so
    // commit() judges just the changes made below.
    ProgramOptionsForm form = f.options.formOfSettings();
    form.refreshInterval = 7;
    form.pingTimeout = 250;
    form.zuvoTimeout = 90;
    form.languageFile = QStringLiteral("German.lng");
    form.disableSplashScreen = true;
    form.runEventBeforeWake = true;
    form.eventBeforeWake = QStringLiteral("/usr/local/bin/before-wake");
    form.portText = QStringLiteral("4000");
    QVERIFY(form.followHostsByMac && !form.wakeExtraDestinations); // the defaults, shown as stored
    form.followHostsByMac = false;
    form.wakeExtraDestinations = true;
    form.shutdownPageEnabled = true;
    form.tools = {QStringLiteral("ping|ping -c 3 %1"), QStringLiteral("ssh|ssh %1")};
    QVERIFY(f.options.commit(form));

    // The form counts in seconds and the settings in milliseconds: 7 becomes 7000.
    QCOMPARE(f.settings.refreshTime, 7000);
    QCOMPARE(f.settings.pingTimeout, 250);
    QCOMPARE(f.settings.zuvoTimeout, 90);
    QCOMPARE(f.settings.language, QStringLiteral("German.lng"));
    QVERIFY(f.settings.disableSplashScreen);
    QVERIFY(f.settings.runEventBeforeWake);
    QCOMPARE(f.settings.eventBeforeWake, QStringLiteral("/usr/local/bin/before-wake"));
    QCOMPARE(f.settings.zuvoDestinationPort, 4000);
    QVERIFY(!f.settings.followHostsByMac);
    QVERIFY(f.settings.wakeExtraDestinations);
    // The shutdown page was enabled but its plug-in left alone, so the stored name must come
    // through the check unchanged.
    QCOMPARE(f.settings.shutdownPlugin, QStringLiteral("DornquillWinShutdown.cWinShutdown"));
    // The list replaces the table as a whole. The old ssh entry, which started xterm, must be gone
    // and not stand beside the new one.
    QCOMPARE(f.tools.entries().size(), 2);
    QCOMPARE(f.tools.entries().at(1).toolCommand, QStringLiteral("ssh %1"));
    // The order is part of the check: the changed interval is announced first, then the language
    // is applied, the settings are saved, and the group list is refreshed last.
    QCOMPARE(f.calls, (QStringList{QStringLiteral("refresh 7000"), QStringLiteral("language German.lng"),
                                   QStringLiteral("save"), QStringLiteral("groups")}));
    QVERIFY(f.test.prompts.messages.isEmpty()); // the address did not change
}

void TestProgramOptions::badInputKeepsEverySetting_data()
{
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("plugin");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("message");
    // Each row has a single bad field and valid values in the other two, so the expected message
    // can come from that field alone.
    QTest::newRow("port not a number") << "nine"
                                       << "(None)"
                                       << "127.0.0.1"
                                       << "The port must be a whole number from 1 to 65535.";
    QTest::newRow("port 70000") << "70000"
                                << "(None)"
                                << "127.0.0.1"
                                << "The port must be a whole number from 1 to 65535.";
    QTest::newRow("unknown plug-in") << "9"
                                     << "Some.Other"
                                     << "127.0.0.1"
                                     << "The shutdown plugin is invalid!";
    QTest::newRow("address of another machine")
        << "9"
        << "(None)"
        << "192.0.2.5"
        << "\"192.0.2.5\" is not an IP address of this computer, so wake packets cannot be sent from it. "
           "Enter one of its IPv4 addresses, or leave the box empty to let the system choose.";
}

void TestProgramOptions::badInputKeepsEverySetting()
{
    QFETCH(QString, port);
    QFETCH(QString, plugin);
    QFETCH(QString, address);
    QFETCH(QString, message);
    OptionsFixture f;
    ProgramOptionsForm form = f.options.formOfSettings();
    // Changes on every page, none of which may reach the settings.
    form.refreshInterval = 12;
    form.languageFile = QStringLiteral("German.lng");
    form.minimizeToTray = false;
    form.eventOnStateChange = QStringLiteral("notify-send changed");
    form.bindAddress = address;
    form.portText = port;
    form.shutdownPageEnabled = true;
    form.shutdownPlugin = plugin;
    form.tools.clear();
    QVERIFY(!f.options.commit(form));

    // The fixture started from these defaults, apart from the plug-in and the one tool, so a fresh
    // copy gives the values expected after a refusal.
    const AppSettings defaults = AppSettings::defaults();
    QCOMPARE(f.settings.refreshTime, defaults.refreshTime);
    QCOMPARE(f.settings.language, defaults.language);
    QCOMPARE(f.settings.minimizeToTray, defaults.minimizeToTray);
    QCOMPARE(f.settings.eventOnStateChange, QString());
    QCOMPARE(f.settings.bindToAddress, QString());
    QCOMPARE(f.settings.zuvoDestinationPort, 9);
    QCOMPARE(f.settings.shutdownPlugin, QStringLiteral("DornquillWinShutdown.cWinShutdown"));
    QCOMPARE(f.tools.entries().size(), 1);
    // No hook that records may have run: a refused form is neither announced nor saved, and it
    // changes no language.
    QVERIFY(f.calls.isEmpty());
    QCOMPARE(f.test.prompts.messages.size(), 1);
    QCOMPARE(f.test.prompts.messages.at(0).icon, UserPrompts::Icon::Critical);
    QCOMPARE(f.test.prompts.messages.at(0).title, QStringLiteral("Error"));
    QCOMPARE(f.test.prompts.messages.at(0).text, message);
}

void TestProgramOptions::noneStoresEmptyPlugin()
{
    OptionsFixture f;
    ProgramOptionsForm form = f.options.formOfSettings();
    form.shutdownPageEnabled = true;
    // "(None)" is the text shown for no plug-in; the settings store an empty string for it.
    form.shutdownPlugin = QStringLiteral("(None)");
    QVERIFY(f.options.commit(form));
    QCOMPARE(f.settings.shutdownPlugin, QString());
}

void TestProgramOptions::withoutFrameworkThePluginIsKept()
{
    OptionsFixture f;
    // Replaces the fixture's hooks with empty ones, so nothing can look up the stored plug-in any
    // more.
    f.options.setHooks({}); // no framework: no plug-in is known
    ProgramOptionsForm form = f.options.formOfSettings();
    // With the page disabled, commit() must neither refuse the form over a plug-in it cannot look
    // up nor clear the stored name. Otherwise a change to another option would lose the user's
    // choice.
    form.shutdownPageEnabled = false;
    QVERIFY(f.options.commit(form));
    QCOMPARE(f.settings.shutdownPlugin, QStringLiteral("DornquillWinShutdown.cWinShutdown"));
}

void TestProgramOptions::bindAddressChangeIsAnnounced()
{
    OptionsFixture f;
    ProgramOptionsForm form = f.options.formOfSettings();
    // The stored address is empty, so this is a change to an address that packets can leave from.
    // The form is accepted, and the single message is a notice, not a refusal.
    form.bindAddress = QStringLiteral("127.0.0.1");
    QVERIFY(f.options.commit(form));
    QCOMPARE(f.settings.bindToAddress, QStringLiteral("127.0.0.1"));
    QCOMPARE(f.test.prompts.messages.size(), 1);
    QCOMPARE(f.test.prompts.messages.at(0).text,
             QStringLiteral("Changes to the IP Address come active after restarting the ZUVO Tool."));
}

void TestProgramOptions::bindAddressMustBeThisMachines_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");
    // An empty box is accepted although it holds no address that could be checked.
    QTest::newRow("empty: the system chooses") << "127.0.0.1"
                                               << "" << true;
    QTest::newRow("loopback is this machine's") << ""
                                                << "127.0.0.1" << true;
    QTest::newRow("documentation address") << ""
                                           << "192.0.2.1" << false;
    QTest::newRow("garbage") << ""
                             << "garbage" << false;
    // The name leads to an accepted address on most systems, but the box takes addresses and names
    // are not looked up.
    QTest::newRow("a name, not an address") << ""
                                            << "localhost" << false;
    QTest::newRow("IPv6 loopback: packets leave over IPv4") << ""
                                                            << "::1" << false;
    QTest::newRow("out of range") << ""
                                  << "127.0.0.256" << false;
    // A stored address may be of a network that is down for now; other changes must not be refused.
    QTest::newRow("unchanged stored address") << "192.0.2.1"
                                              << "192.0.2.1" << true;
}

// The address to send from is refused at OK unless packets can leave from it; nothing is written then.
void TestProgramOptions::bindAddressMustBeThisMachines()
{
    QFETCH(QString, stored);
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    OptionsFixture f;
    // Written directly into the settings and so past the check. That way stored can hold an
    // address that would be refused if it were newly typed.
    f.settings.bindToAddress = stored;
    ProgramOptionsForm form = f.options.formOfSettings();
    form.bindAddress = typed;
    // A second change beside the address shows that a form is taken whole or not at all: after a
    // refusal the interval must still be the default, not 12000 ms.
    form.refreshInterval = 12;
    QCOMPARE(f.options.commit(form), accepted);
    QCOMPARE(f.settings.bindToAddress, accepted ? typed : stored);
    QCOMPARE(f.settings.refreshTime, accepted ? 12000 : AppSettings::defaults().refreshTime);
    // The messages are checked just for refusals, because an accepted change of address brings up
    // its own notice about restarting.
    if (!accepted) {
        QCOMPARE(f.test.prompts.messages.size(), 1);
        QCOMPARE(f.test.prompts.messages.at(0).icon, UserPrompts::Icon::Critical);
        QVERIFY(f.test.prompts.messages.at(0).text.startsWith(QLatin1Char('"') + typed + QLatin1Char('"')));
    }
}

void TestProgramOptions::initialValuesOfFailSafeStart()
{
    OptionsFixture f;
    // These values do not come from the stored settings: the fixture has a plug-in stored, yet the
    // form must show "(None)".
    const ProgramOptionsForm form = f.options.initialForm();
    QCOMPARE(form.pingTimeout, 100);
    QCOMPARE(form.zuvoTimeout, 120);
    QCOMPARE(form.refreshInterval, 5);
    QCOMPARE(form.threadPriorityIndex, 2);
    QVERIFY(form.checkForUpdate && form.showTooltipsInListView && form.showOnlineState &&
            form.showActiveTimer && form.showConnectionType && form.minimizeToTray);
    QVERIFY(!form.useMultiThreading && !form.disableInstanceCheck && !form.disableSplashScreen &&
            !form.displayStateChangedNotification && !form.runEventOnStateChange);
    QCOMPARE(form.portText, QStringLiteral("9"));
    QVERIFY(form.followHostsByMac && !form.wakeExtraDestinations);
    QCOMPARE(form.shutdownPlugin, QStringLiteral("(None)"));
}

QTEST_GUILESS_MAIN(TestProgramOptions)
#include "tst_programoptions.moc"
