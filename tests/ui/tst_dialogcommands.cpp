/*
 * Drives the dialog commands and the GUI front end through real dialogs, then checks what stays
 * behind in the inventory, the settings and the hosts file. A test builds a context with makeApp,
 * registers a whenShown handler and then makes the opening call; the handler works the dialog's
 * widgets and has to close it, because the call is modal and returns only then. Prompts go to a
 * RecordingPrompts, so a message can be counted instead of waiting for a click. The test methods
 * share one temporary folder for the hosts file and for the configuration and data homes.
 */
#include "core/hostfinder.h"
#include "shell/appcontext.h"
#include "support/recordingprompts.h"
#include "ui/dialogfixture.h"
#include "ui/dialogs/dialogcommands.h"
#include "ui/dialogs/find/finddialog.h"
#include "ui/dialogs/groups/groupsdialog.h"
#include "ui/dialogs/hostproperties/hostpropertiesdialog.h"
#include "ui/dialogs/programoptions/programoptionsdialog.h"
#include "ui/dialogs/waketimer/waketimerdialog.h"
#include "ui/guifrontend.h"
#include "ui/hostsfilewindow/hostsfilewindow.h"
#include "ui/icons/hostimagelist.h"
#include "ui/mainwindow/mainwindow.h"
#include "ui/programcontexts.h"
#include "ui/tray/systemtray.h"
#include "ui/tray/trayicon.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QTest>

using namespace DialogTest;

namespace {
// A host list whose group filter hides every host.
class NoItems : public HostListTarget
{
public:
    // Lets a test see that a search reached the list although there was no item it could select.
    int cleared = 0;
    // The empty order is how the filter looks to a search: the host is in the table, but no item
    // stands for it.
    QList<HostListItem> itemsInDisplayOrder() const override { return {}; }
    void clearHostSelection() override { ++cleared; }
    void selectHostItem(qint32) override {}
};
} // namespace

// The commands the menus will call: each opens its dialog modally and leaves
// the tables, the hosts file and the settings as the dialog decided.
class TestDialogCommands : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;

    // Each call gives a context of its own, but the path of the hosts file is the same in all of
    // them, so a file saved by one test is still in the folder during the next. makeApp itself
    // loads nothing from it.
    std::unique_ptr<AppContext> makeApp()
    {
        // Later tests cast app->prompts() to RecordingPrompts with static_cast, which is valid
        // only as long as this factory makes that very type.
        auto app =
            std::make_unique<AppContext>([](LogWriter&) { return std::make_unique<RecordingPrompts>(); });
        // Dialogs that save write to this path, so it has to lie in the temporary folder before
        // the first command runs.
        app->inventory.currentHostsFile = m_home.filePath(QStringLiteral("hosts.xml"));
        return app;
    }

private slots:
    // Qt Test calls this once, before the first test method.
    void initTestCase()
    {
        // On Linux QStandardPaths takes its configuration and data folders from these two
        // variables, so they have to be set before anything asks for a path.
        qputenv("XDG_CONFIG_HOME", m_home.path().toLocal8Bit());
        qputenv("XDG_DATA_HOME", m_home.filePath(QStringLiteral("data")).toLocal8Bit());
    }

    // Takes one host through both commands: OK in the new-host dialog must reach the table and the
    // file, and Cancel in its properties must reach neither.
    void newHostIsSavedToTheHostsFile()
    {
        auto app = makeApp();
        DialogCommands commands(dialogCommandsContext(*app), {});
        // Registered before the opening call, since that call blocks until the dialog is closed
        // and nothing after it could run in time.
        whenShown<HostPropertiesDialog>([](HostPropertiesDialog& dialog) {
            dialog.hostNameEdit->setText(QStringLiteral("nas"));
            dialog.ipAddressEdit->setText(QStringLiteral("192.168.1.40"));
            dialog.subnetMaskEdit->setText(QStringLiteral("255.255.255.0"));
            dialog.macAddressEdit->setText(QStringLiteral("00:11:22:33:44:40"));
            dialog.okButton()->click();
        });
        // True stands for a dialog closed by OK. The save is finished when the call returns, so
        // the file can be read straight away.
        QVERIFY(commands.openNewHostDialog());
        QCOMPARE(app->inventory.hostCount, 1);
        QFile saved(app->inventory.currentHostsFile);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        const QByteArray written = saved.readAll();
        QVERIFY(written.contains("nas"));
        // No icon was chosen: the window and the file both have the default icon from the start.
        QCOMPARE(app->inventory.hostTable.at(0).iconFile, QStringLiteral("workstation_on.ico"));
        // The element is checked as it stands in the file, because the table could hold the
        // default icon without its having been written.
        QVERIFY(written.contains("<IconFile>workstation_on.ico</IconFile>"));

        // Properties of that host; Cancel changes nothing.
        whenShown<HostPropertiesDialog>([](HostPropertiesDialog& dialog) {
            // The title comes from the stored record, the host name followed by the address in
            // brackets, so it also shows that index 0 led to the right host.
            QCOMPARE(dialog.windowTitle(), QStringLiteral("nas (192.168.1.40)"));
            dialog.hostNameEdit->setText(QStringLiteral("other"));
            dialog.cancelButton()->click();
        });
        // False, because Cancel closed the dialog; the name "other" typed into it must not have
        // reached the table.
        QVERIFY(!commands.openHostPropertiesDialog(0, QStringLiteral("nas")));
        QCOMPARE(app->inventory.hostTable.at(0).hostName, QStringLiteral("nas"));
        // Index 5 lies beyond the only host. No handler is registered for this call, so the
        // command has to return false without opening a dialog; an open one would wait for a click
        // that never comes.
        QVERIFY(!commands.openHostPropertiesDialog(5, QStringLiteral("gone")));
    }

    // The find dialog stays loaded: a second opening shows the last search.
    void findKeepsItsTextBetweenOpenings()
    {
        auto app = makeApp();
        // The table is filled by hand here, so hostCount has to be set as well: it is a separate
        // field and does not follow the size of the table.
        app->inventory.hostTable.resize(1);
        app->inventory.hostTable[0] = host(QStringLiteral("pc1"), QStringLiteral("192.168.1.17"));
        app->inventory.hostCount = 1;
        NoItems list;
        DialogCommands commands(dialogCommandsContext(*app), {});
        whenShown<FindDialog>([](FindDialog& dialog) {
            dialog.hostNameEdit->setText(QStringLiteral("pc"));
            dialog.okButton()->click();
            // OK searches and leaves the dialog open, so it takes Cancel to end the modal call.
            QVERIFY(dialog.isVisible());
            dialog.cancelButton()->click();
        });
        commands.openFind(list);
        // One click on OK is one search, and it clears the old selection once even though no new
        // item can be selected.
        QCOMPARE(list.cleared, 1);
        auto& prompts = static_cast<RecordingPrompts&>(app->prompts());
        QCOMPARE(prompts.messages.size(), 1); // the host is filtered out of the list: "Not found"
        QString shown;
        // Both openings go through the same commands object, which is what keeps the dialog. The
        // text is read before reject, while the dialog is still on screen.
        whenShown<FindDialog>([&shown](FindDialog& dialog) {
            shown = dialog.hostNameEdit->text();
            dialog.reject();
        });
        commands.openFind(list);
        QCOMPARE(shown, QStringLiteral("pc"));
    }

    // Three calls with nothing to set a timer for, over a table without hosts: the group "All", no
    // group, and no host with -1 as the second argument. Each has to return false by itself, as no
    // handler is registered that could close a dialog.
    void timerNeverOpensForNothing()
    {
        auto app = makeApp();
        DialogCommands commands(dialogCommandsContext(*app), {});
        QVERIFY(!commands.openTimerForGroups({QStringLiteral("All")}));
        QVERIFY(!commands.openTimerForGroups({}));
        QVERIFY(!commands.openTimerForHosts({}, -1));
        // Null only if none of the refused calls left a modal dialog behind.
        QVERIFY(!QApplication::activeModalWidget());
    }

    void timerForHostsSavesAtOnce()
    {
        auto app = makeApp();
        app->inventory.hostTable.resize(1);
        app->inventory.hostTable[0] = host(QStringLiteral("pc1"), QStringLiteral("192.168.1.17"));
        app->inventory.hostCount = 1;
        DialogCommands commands(dialogCommandsContext(*app), {});
        // The handler chooses the days, ticks the check box, picks the hour and presses Activate
        // before OK, which ends the modal call.
        whenShown<WakeTimerDialog>([](WakeTimerDialog& dialog) {
            dialog.dayMenu->actions().at(1)->trigger(); // Weekend
            dialog.enabledCheckBox->setChecked(true);
            // The hour list counts from 0, so index 9 becomes the 9 in the WakeDay that is
            // expected in timer[7] below.
            dialog.hour2Combo->setCurrentIndex(9);
            dialog.activateButton->click();
            dialog.okButton()->click();
        });
        QVERIFY(commands.openTimerForHosts({0}, 0));
        QVERIFY(app->inventory.hostTable.at(0).wakeOnAlarm);
        QCOMPARE(app->inventory.hostTable.at(0).timer[7], (WakeDay{9, 0, 0, true}));
        QVERIFY(QFile::exists(app->inventory.currentHostsFile));
    }

    // Changing an option must reach three places: the settings in memory, the caller's save
    // function and the status cycle that is already running.
    void optionsSaveThroughTheSettingsHook()
    {
        auto app = makeApp();
        app->settings = AppSettings::defaults();
        int saves = 0;
        DialogCommands::Environment environment;
        // The commands save options through this function, so the test can count the calls in
        // place of looking for a settings file.
        environment.saveSettings = [&saves] {
            ++saves;
        };
        DialogCommands commands(dialogCommandsContext(*app), environment);
        // Started before the dialog opens, because the new interval has to be taken over by a
        // cycle already under way.
        app->status().startStatusTimer(); // over an empty table: the passes probe nothing
        whenShown<ProgramOptionsDialog>([](ProgramOptionsDialog& dialog) {
            // The slider counts seconds while refreshTime holds milliseconds, so position 7
            // becomes 7000.
            dialog.refreshIntervalSlider->setValue(7);
            dialog.okButton()->click();
        });
        QVERIFY(commands.openOptions());
        QCOMPARE(app->settings.refreshTime, 7000);
        // One OK is one save; saving once per changed field or page would give a higher count.
        QCOMPARE(saves, 1);
        // The running status cycle follows the change at once.
        QCOMPARE(app->status().refreshIntervalMs(), 7000);
        // Ends the cycle while the context it works on still exists.
        app->status().stopStatusTimer();
    }

    // The accepted column tells whether OK may close the dialog. Empty means no particular
    // address, and loopback belongs to every machine. The documentation address comes from a range
    // reserved for examples, so no ordinary machine has it, and the last row is no address at all.
    void addressToSendFromIsThisMachines_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("empty") << "" << true;
        QTest::newRow("loopback") << "127.0.0.1" << true;
        QTest::newRow("documentation address") << "192.0.2.1" << false;
        QTest::newRow("garbage") << "garbage" << false;
    }

    // OK refuses an address packets cannot leave from, says why and keeps the dialog open; Cancel
    // then leaves the setting as it was.
    void addressToSendFromIsThisMachines()
    {
        QFETCH(QString, address);
        QFETCH(bool, accepted);
        auto app = makeApp();
        app->settings = AppSettings::defaults();
        auto& prompts = static_cast<RecordingPrompts&>(app->prompts());
        DialogCommands commands(dialogCommandsContext(*app), {});
        // Noted inside the handler, because the dialog is closed in either case once openOptions
        // has returned.
        bool stillOpen = false;
        whenShown<ProgramOptionsDialog>([&stillOpen, address](ProgramOptionsDialog& dialog) {
            dialog.bindAddressEdit->setText(address);
            dialog.okButton()->click();
            stillOpen = dialog.isVisible();
            // A refused address leaves the dialog open, and without this Cancel openOptions would
            // never return.
            if (stillOpen)
                dialog.cancelButton()->click();
        });
        QCOMPARE(commands.openOptions(), accepted);
        QCOMPARE(stillOpen, !accepted);
        // The setting is empty by default, so a refused address must leave it empty.
        QCOMPARE(app->settings.bindToAddress, accepted ? address : QString());
        // The refusal, or the note that a restart applies a changed address.
        QCOMPARE(prompts.messages.size(), address.isEmpty() ? 0 : 1);
        // Each row with an address gives one message, so the count cannot tell the outcomes apart
        // and the icon has to: Information for loopback, Critical for the other two.
        if (!address.isEmpty())
            QCOMPARE(prompts.messages.at(0).icon,
                     accepted ? UserPrompts::Icon::Information : UserPrompts::Icon::Critical);
    }

    // Both rows run the same steps; only doNotUnloadForms differs, and with it whether the first
    // dialog outlives its call.
    void closedDialogIsHiddenOrUnloaded_data()
    {
        QTest::addColumn<bool>("keep");
        QTest::newRow("unloaded") << false;
        QTest::newRow("hidden with DoNotUnloadForms") << true;
    }

    // A kept new-host dialog shows what the last one left in the fields that a new host does not reset;
    // an unloaded one starts empty.
    void closedDialogIsHiddenOrUnloaded()
    {
        QFETCH(bool, keep);
        auto app = makeApp();
        app->settings.doNotUnloadForms = keep;
        DialogCommands commands(dialogCommandsContext(*app), {});
        // A QPointer turns null when its dialog is destroyed, so the test can ask whether the
        // dialog was unloaded without touching a dead object.
        QPointer<HostPropertiesDialog> first;
        whenShown<HostPropertiesDialog>([&first](HostPropertiesDialog& dialog) {
            first = &dialog;
            dialog.hostNameEdit->setText(QStringLiteral("nas"));
            dialog.ipAddressEdit->setText(QStringLiteral("192.168.1.40"));
            dialog.subnetMaskEdit->setText(QStringLiteral("255.255.255.0"));
            dialog.macAddressEdit->setText(QStringLiteral("00:11:22:33:44:40"));
            dialog.commentEdit->setText(QStringLiteral("rack 2"));
            dialog.groupsEdit->setText(QStringLiteral("Office"));
            dialog.connectionCombo->setCurrentIndex(4);
            dialog.showNotificationCheckBox->setChecked(true);
            dialog.okButton()->click();
        });
        QVERIFY(commands.openNewHostDialog());
        // Asked right after the call: an unloaded dialog has to be gone by then, not at some later
        // turn of the event loop.
        QCOMPARE(!first.isNull(), keep);

        HostPropertiesForm shown;
        bool sameDialog = false;
        whenShown<HostPropertiesDialog>([&](HostPropertiesDialog& dialog) {
            // The null test matters because a new dialog may be created at the address of the
            // destroyed one; the QPointer is null then, so the two are not taken for the same.
            sameDialog = first && &dialog == first.data();
            // Copied out while the dialog is open, since an unloaded one no longer exists after
            // the call.
            shown = dialog.form();
            dialog.cancelButton()->click();
        });
        QVERIFY(!commands.openNewHostDialog());
        QCOMPARE(sameDialog, keep);
        // Host name and MAC address are emptied for a new host in both rows. Comment, groups,
        // connection and notification are not, so a kept dialog still shows "rack 2", "Office",
        // index 4 and the tick, and a fresh one shows the defaults.
        QCOMPARE(shown.hostName, QString());
        QCOMPARE(shown.macAddress, QString());
        QCOMPARE(shown.comment, keep ? QStringLiteral("rack 2") : QString());
        QCOMPARE(shown.groups, keep ? QStringLiteral("Office") : QString());
        QCOMPARE(shown.connectionIndex, keep ? 4 : 0);
        QCOMPARE(shown.notifyOnStateChanges, keep);
        // The second opening was cancelled, so the host from the first one is still the only one.
        QCOMPARE(app->inventory.hostCount, 1);
    }

    // A kept dialog shows the tables and settings as they are at its next opening: not the groups of
    // the file loaded before, nor the edit that Cancel threw away.
    void keptDialogsShowTheCurrentTables()
    {
        auto app = makeApp();
        app->settings = AppSettings::defaults();
        app->settings.doNotUnloadForms = true;
        DialogCommands commands(dialogCommandsContext(*app), {});
        // A reference, so the insertions below change the very table that the commands read.
        GroupTable& groups = app->inventory.groupTable;
        // The table ends in a record that the dialog does not list, so groups go in before it.
        // With that record alone, size() - 1 is 0 and "Office" gets index 0, which is why the
        // dialog then lists one group.
        groups.insert(groups.size() - 1, GroupRecord{QStringLiteral("Office"), {}, false, {}});

        whenShown<GroupsDialog>([](GroupsDialog& dialog) {
            QCOMPARE(dialog.groupList->count(), 1);
            dialog.reject();
        });
        QVERIFY(!commands.openEditGroups());
        // The table holds two records now, so "Lab" goes to index 1, behind "Office" and still
        // before the last record. The kept dialog has not seen it yet.
        groups.insert(groups.size() - 1, GroupRecord{QStringLiteral("Lab"), {}, false, {}});
        QStringList listed;
        whenShown<GroupsDialog>([&listed](GroupsDialog& dialog) {
            for (int row = 0; row < dialog.groupList->count(); ++row)
                listed << dialog.groupList->item(row)->text();
            dialog.okButton()->click();
        });
        QVERIFY(commands.openEditGroups());
        QCOMPARE(listed, (QStringList{QStringLiteral("Office"), QStringLiteral("Lab")}));
        // OK wrote the listed groups back; "Lab" must still be at index 1 and not be replaced by
        // the older list.
        QCOMPARE(groups.at(1).groupName, QStringLiteral("Lab"));

        // Two changes before reject that must fare differently: the slider stands for a setting
        // and has to go back, while the page belongs to the dialog alone and stays.
        whenShown<ProgramOptionsDialog>([](ProgramOptionsDialog& dialog) {
            dialog.refreshIntervalSlider->setValue(9);
            dialog.tabs->setCurrentIndex(2);
            dialog.reject();
        });
        QVERIFY(!commands.openOptions());
        int slider = 0;
        int page = 0;
        whenShown<ProgramOptionsDialog>([&](ProgramOptionsDialog& dialog) {
            slider = dialog.refreshIntervalSlider->value();
            page = dialog.tabs->currentIndex();
            dialog.reject();
        });
        QVERIFY(!commands.openOptions());
        // The setting is still 5000 ms, so the slider is back at 5 and not at the 9 that was
        // thrown away.
        QCOMPARE(slider, 5);
        QCOMPARE(page, 2);
        QCOMPARE(app->settings.refreshTime, 5000);
    }

    // The hosts-file window of the first start offers the network scanner, as the one of File > Open does.
    void firstStartHostsFileWindowOffersTheScanner()
    {
        auto app = makeApp();
        app->settings = AppSettings::defaults();
        // Each object from here on is handed some of those above it. Locals are destroyed in
        // reverse order, so the front end goes first and the context last; keep this order when
        // adding one.
        HostImageList images(app->log);
        MainWindow window({app->services(), app->inventory, app->settings, images});
        SystemTray systemTray;
        TrayIcon tray(app->services(), systemTray, window, [] { return false; });
        GuiFrontend frontend(*app, window, tray);
        bool scanEnabled = false;
        whenShown<HostsFileWindow>([&scanEnabled](HostsFileWindow& chooser) {
            // The button is found by its object name. If it is missing, findChild gives null and
            // scanEnabled stays false, so the test fails without a crash.
            const auto* scan = chooser.findChild<QPushButton*>(QStringLiteral("Command5"));
            scanEnabled = scan && scan->isEnabled();
            chooser.reject();
        });
        // Closing the window without a choice gives an empty path.
        QCOMPARE(frontend.chooseHostsFile(), QString());
        QVERIFY(scanEnabled);
    }

    // The fail-safe start shows the options dialog with its built-in values; OK takes them over.
    void failSafeStartShowsOptions()
    {
        auto app = makeApp();
        // Set before the window, the tray icon and the front end are built, so that they see it
        // from the start.
        app->flags.failSafeMode = true;
        app->settings = AppSettings::defaults();
        HostImageList images(app->log);
        MainWindow window({app->services(), app->inventory, app->settings, images});
        SystemTray systemTray;
        TrayIcon tray(app->services(), systemTray, window, [] { return false; });
        GuiFrontend frontend(*app, window, tray);
        whenShown<ProgramOptionsDialog>([](ProgramOptionsDialog& dialog) {
            QCOMPARE(dialog.windowTitle(), QStringLiteral("Program Options"));
            dialog.okButton()->click();
        });
        QVERIFY(frontend.confirmDefaultSettings(app->settings));
        // The defaults pass through the dialog unchanged: 5000 ms is shown as slider position 5
        // and comes back as 5000.
        QCOMPARE(app->settings.zuvoTimeout, 120);
        QCOMPARE(app->settings.refreshTime, 5000);

        // Reject has to come back as false, so that the caller can tell it from a confirmation.
        whenShown<ProgramOptionsDialog>([](ProgramOptionsDialog& dialog) { dialog.reject(); });
        QVERIFY(!frontend.confirmDefaultSettings(app->settings));
    }
};

// QTEST_MAIN creates a QApplication here, which the widgets need. The moc output is included below
// because a class with Q_OBJECT is defined in this .cpp file.
QTEST_MAIN(TestDialogCommands)
#include "tst_dialogcommands.moc"
