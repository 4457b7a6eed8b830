/*
 * Runs the program's start-up and exit inside the test process, with a recording user interface in
 * place of the real one. A test stores its settings, builds a Run, sets the answers the user would
 * give, and calls start(). It then looks at the recorded calls and messages, the flags, the stored
 * settings and the instance lock. The tests share one temporary home folder, which initTestCase()
 * puts in place of the user's own folders before anything opens a store or takes a lock.
 */
#include "settings/settingsstore.h"
#include "settings/windowsettings.h"
#include "shell/appcontext.h"
#include "shell/commandline.h"
#include "shell/frontend.h"
#include "shell/instancelock.h"
#include "shell/programexit.h"
#include "shell/session.h"
#include "shell/startup.h"
#include "support/recordingprompts.h"

#include <QLockFile>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Records what start-up and exit ask of the user interface.
struct TestFrontend : Frontend
{
    explicit TestFrontend(RecordingPrompts& prompts) : prompts(prompts) {}

    // Refers to the prompts owned by the AppContext of the same Run, so messages and frontend
    // calls can be put in order against each other.
    RecordingPrompts& prompts;
    StoredWindowSettings window;
    QStringList calls;
    // Left empty, it acts like a user who cancels the file choice.
    QString hostsFileAnswer;
    // Stays at -1 until the choice is asked for, which keeps "never asked" apart from "asked
    // before any message", which would be 0.
    qsizetype messagesBeforeHostsFile = -1;
    bool trayAvailable = false;
    bool confirmDefaults = false;

    WindowSettings& windowSettings() override { return window; }
    void showSplash() override { calls.append(QStringLiteral("showSplash")); }
    // The two ways of hiding are recorded under different names, so that a test can check which
    // one came at which point.
    void hideSplash(bool now) override
    {
        calls.append(now ? QStringLiteral("hideSplashNow") : QStringLiteral("hideSplash"));
    }
    void prepareWindow(const QString&) override { calls.append(QStringLiteral("prepareWindow")); }
    bool confirmDefaultSettings(AppSettings&) override { return confirmDefaults; }
    void showWelcome(const QString&) override { calls.append(QStringLiteral("showWelcome")); }
    // The message count and the call are recorded before whileOpen runs, because the hook in
    // exitDuringAStartupMessageEndsStartup() looks for this call at the end of the list to know
    // that the dialog is open.
    QString chooseHostsFile() override
    {
        messagesBeforeHostsFile = prompts.messages.size();
        calls.append(QStringLiteral("chooseHostsFile"));
        // Stands for events that arrive while the real dialog waits in its own event loop, such as
        // an exit request.
        if (prompts.whileOpen)
            prompts.whileOpen();
        return hostsFileAnswer;
    }
    void refreshHostList() override { calls.append(QStringLiteral("refreshHostList")); }
    void showMainWindow() override { calls.append(QStringLiteral("showMainWindow")); }
    bool canHideInTray() const override { return trayAvailable; }
    void hideInTray() override { calls.append(QStringLiteral("hideInTray")); }
    void hideTrayIcon() override { calls.append(QStringLiteral("hideTrayIcon")); }
    void closeWindows() override { calls.append(QStringLiteral("closeWindows")); }
};

// One program run inside the test process.
struct Run
{
    // Members are initialised in the order of their declaration, not of this list, and each one
    // takes references to those before it. Keep the declarations in this order: prompts needs app,
    // session needs app, frontend and commandLine, and exit needs session. The cast holds because
    // the factory passed to app makes a RecordingPrompts.
    explicit Run(const QStringList& arguments = {})
        : commandLine(CommandLine::parse(arguments)),
          app([](LogWriter&) { return std::make_unique<RecordingPrompts>(); }),
          prompts(static_cast<RecordingPrompts&>(app.prompts())), frontend(prompts),
          session(app, frontend, commandLine), exit(session)
    {}

    // True means that start-up finished and the program would go on running; false means that it
    // ended on the way. The Startup object lives only for this call, while the state it leaves
    // behind stays in the other members.
    bool start() { return Startup(session, exit).run(); }

    CommandLine commandLine;
    AppContext app;
    RecordingPrompts& prompts;
    TestFrontend frontend;
    Session session;
    ProgramExit exit;
};

// Replaces the whole store, so that nothing an earlier test or an earlier run's exit has written
// can reach the next one. Keys are given without their "Settings/" group.
void storeSettings(const QList<std::pair<QString, QString>>& values)
{
    const auto store = SettingsStore::openStore();
    store->clear();
    // No test reaches for the maker's server; the one that checks sets its own address.
    store->setValue(QStringLiteral("Settings/CheckForUpdate"), QStringLiteral("0"));
    // Written after the update default above, so a test that passes CheckForUpdate itself
    // overrides the "0".
    for (const auto& [key, value] : values)
        store->setValue(QStringLiteral("Settings/") + key, value);
}

// Opens the store anew rather than asking a running program, so it shows what was really written.
// A key that is not there gives an empty string.
QString storedSetting(const QString& key)
{
    return SettingsStore::openStore()->value(QStringLiteral("Settings/") + key).toString();
}

} // namespace

using SettingsList = QList<std::pair<QString, QString>>;
// Lets QTest carry the list as a data column. The alias is needed because the comma in
// std::pair<QString, QString> would split the macro's argument in two.
Q_DECLARE_METATYPE(SettingsList)

class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void firstStartMessageComesBeforeHostsFileChoice();
    void chosenHostsFileCompletesStartup();
    void quietUpdateCheckRunsInTheBackground();
    void standardFileLoadedOnce_data();
    void standardFileLoadedOnce();
    void secondInstanceQuestion_data();
    void secondInstanceQuestion();
    void closingHidesInTrayOnlyWithTray_data();
    void closingHidesInTrayOnlyWithTray();
    void failSafeStoresDefaultsOnlyWhenConfirmed_data();
    void failSafeStoresDefaultsOnlyWhenConfirmed();
    void exitDuringAStartupMessageEndsStartup_data();
    void exitDuringAStartupMessageEndsStartup();

private:
    QString emptyHostsFile();
    QTemporaryDir m_home;
};

void TestStartup::initTestCase()
{
    // Before the first settings store is opened: its folder is fixed then.
    qputenv("XDG_CONFIG_HOME", m_home.filePath(QStringLiteral("config")).toLocal8Bit());
    QDir(m_home.path()).mkpath(QStringLiteral("runtime"));
    qputenv("XDG_RUNTIME_DIR", m_home.filePath(QStringLiteral("runtime")).toLocal8Bit());
    // A runtime folder is meant to be open to its owner alone, as the XDG base directory rules
    // require.
    QFile::setPermissions(m_home.filePath(QStringLiteral("runtime")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QCoreApplication::setOrganizationName(QStringLiteral("Tessvan"));
    QCoreApplication::setApplicationName(QStringLiteral("Quorvel"));
}

// Gives a hosts file that loads but holds no hosts. The path is the same on each call and the file
// is written afresh, so whatever a previous run saved into it is gone.
QString TestStartup::emptyHostsFile()
{
    const QString path = m_home.filePath(QStringLiteral("empty.xml"));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<Dornquill/>\n");
    return path;
}

void TestStartup::firstStartMessageComesBeforeHostsFileChoice()
{
    // FirstStart is not stored, which makes this run count as the first one.
    storeSettings({{QStringLiteral("DisableSplashscreen"), QStringLiteral("1")}});
    Run run;
    QVERIFY(!run.start());

    // One message, the welcome to a first start, had been shown when the file choice opened. The
    // second one follows the empty answer.
    QCOMPARE(run.frontend.messagesBeforeHostsFile, 1);
    QCOMPARE(run.prompts.messages.size(), 2);
    QCOMPARE(run.prompts.messages[0].title, QStringLiteral("First start"));
    QCOMPARE(run.prompts.messages[1].text,
             QStringLiteral("You have to select a hosts file in order to use this utility!"));
    // The first start is marked as done even though this run ended without a hosts file, so the
    // next start does not show the message again.
    QCOMPARE(storedSetting(QStringLiteral("FirstStart")), QStringLiteral("0"));
    QVERIFY(run.exit.ended());
    QVERIFY(run.app.flags.exitRequested);
    QVERIFY(!run.app.flags.startupComplete);
    QVERIFY(!run.frontend.calls.contains(QStringLiteral("showMainWindow")));
    // The lock taken during start-up has to be given back when start-up ends the program, not only
    // on a normal exit.
    QVERIFY(!QFile::exists(InstanceLock::lockFilePath()));
}

void TestStartup::chosenHostsFileCompletesStartup()
{
    storeSettings({{QStringLiteral("FirstStart"), QStringLiteral("0")}});
    Run run;
    run.frontend.hostsFileAnswer = emptyHostsFile();
    QVERIFY(run.start());

    QCOMPARE(run.app.inventory.currentHostsFile, run.frontend.hostsFileAnswer);
    // The complete list is compared, so an extra, missing or moved call fails the test. The splash
    // screen is hidden at once before the file choice opens, and the second, ordinary hide comes
    // after the main window is shown.
    QCOMPARE(run.frontend.calls,
             (QStringList{QStringLiteral("showSplash"), QStringLiteral("prepareWindow"),
                          QStringLiteral("showWelcome"), QStringLiteral("hideSplashNow"),
                          QStringLiteral("chooseHostsFile"), QStringLiteral("refreshHostList"),
                          QStringLiteral("showMainWindow"), QStringLiteral("hideSplash")}));
    QVERIFY(run.app.flags.startupComplete);
    QVERIFY(run.app.status().startupComplete());
    QVERIFY(run.app.status().statusTimerEnabled());
    QVERIFY(run.app.instanceLock().held());
    QVERIFY(!run.exit.ended());

    // A menu's exit request is carried out by the exit timer.
    run.exit.startExitTimer();
    // This only leaves a request; the program has not ended when the call returns. The timer
    // started above picks the request up from the event loop, hence the wait of up to three
    // seconds.
    run.exit.requestExit();
    QTRY_VERIFY_WITH_TIMEOUT(run.exit.ended(), 3000);
    QVERIFY(!run.app.instanceLock().held());
    QCOMPARE(run.frontend.calls.mid(run.frontend.calls.size() - 2),
             (QStringList{QStringLiteral("hideTrayIcon"), QStringLiteral("closeWindows")}));
    // Choosing a file by hand does not make it the standard file. RefreshTime was not stored by
    // this test, so the "5000" below shows that the run wrote its settings, defaults included.
    QCOMPARE(storedSetting(QStringLiteral("StandartHostsFile")), QString());
    QCOMPARE(storedSetting(QStringLiteral("RefreshTime")), QStringLiteral("5000"));
}

void TestStartup::quietUpdateCheckRunsInTheBackground()
{
    // A closed port on loopback: the check fails, quietly, after start-up has finished.
    storeSettings(
        {{QStringLiteral("FirstStart"), QStringLiteral("0")},
         {QStringLiteral("CheckForUpdate"), QStringLiteral("1")},
         {QStringLiteral("UpdateAddress"), QStringLiteral("https://127.0.0.1:1/QuorvelSetup.ver")}});
    QStringList lines; // outlives the run, whose teardown still logs
    Run run;
    run.app.log.addSink([&lines](const QString& text, qint16) { lines.append(text); });
    run.frontend.hostsFileAnswer = emptyHostsFile();
    // Connected before start(), so that a check ending early would be counted too.
    QSignalSpy checked(&run.app.updateCheck(), &UpdateCheck::finished);
    QVERIFY(run.start());
    QVERIFY(run.app.flags.startupComplete);
    QVERIFY(lines.filter(QStringLiteral("Searching for update...")).size() == 1);
    // The search is already logged but no result has arrived, which shows that start() did not
    // wait for the network.
    QCOMPARE(checked.size(), 0);
    // Taken after start-up, so that the comparison below covers only what the failed check adds,
    // which must be nothing.
    const qsizetype messages = run.prompts.messages.size();
    // Polled, not waited for in an event loop: an earlier run's exit may have left a quit event.
    QTRY_COMPARE_WITH_TIMEOUT(checked.size(), 1, 10000);
    QVERIFY(!lines.filter(QStringLiteral("Update check failed: ")).isEmpty());
    QCOMPARE(run.prompts.messages.size(), messages);
    QVERIFY(run.prompts.questions.isEmpty());
}

void TestStartup::standardFileLoadedOnce_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("loads");
    QTest::newRow("no action") << QStringList{} << 1;
    QTest::newRow("wake action loaded it")
        << QStringList{QStringLiteral("/Wake"), QStringLiteral("pc1")} << 1;
    // Each of the two actions loads the file for itself, and start-up adds no third load. With one
    // action the count is 1, the action's own load; without actions it is 1 as well, from
    // start-up.
    QTest::newRow("two actions loaded it")
        << QStringList{QStringLiteral("/Wake"), QStringLiteral("/WakeGroup"), QStringLiteral("lab")} << 2;
}

void TestStartup::standardFileLoadedOnce()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, loads);
    const QString standard = emptyHostsFile();
    storeSettings({{QStringLiteral("FirstStart"), QStringLiteral("0")},
                   {QStringLiteral("StandartHostsFile"), standard}});
    QStringList lines; // outlives the run, whose teardown still logs
    Run run(arguments);
    run.app.log.addSink([&](const QString& text, qint16) { lines.append(text); });
    QVERIFY(run.start());
    // Each load writes one such line, so counting the lines counts the loads. The path is part of
    // the text, which leaves out loads of other files.
    QCOMPARE(lines.filter(QStringLiteral("modMain::LoadFile() FileName = ") + standard).size(), loads);
    QCOMPARE(run.app.inventory.currentHostsFile, standard);
}

void TestStartup::secondInstanceQuestion_data()
{
    QTest::addColumn<bool>("answer");
    QTest::newRow("yes starts without the lock") << true;
    QTest::newRow("no ends the program") << false;
}

void TestStartup::secondInstanceQuestion()
{
    QFETCH(bool, answer);
    storeSettings({{QStringLiteral("FirstStart"), QStringLiteral("0")},
                   {QStringLiteral("StandartHostsFile"), emptyHostsFile()}});
    // Taken by the test itself before the run begins, this lock plays the first instance.
    QLockFile first(InstanceLock::lockFilePath());
    QVERIFY(first.tryLock(0));
    Run run;
    run.prompts.yesNoAnswers = {answer};

    // The answer decides everything that follows: yes lets start() return true and load the hosts
    // file, no ends the program. In neither case does the run hold the lock, since it still
    // belongs to the first instance.
    QCOMPARE(run.start(), answer);
    QCOMPARE(run.prompts.questions,
             QStringList{
                 QStringLiteral("Quorvel: The Quorvel seems to be running. Do you want to start it again?")});
    QVERIFY(!run.app.instanceLock().held());
    QCOMPARE(run.exit.ended(), !answer);
    // Refused before any hosts file was loaded, so none is written.
    QCOMPARE(run.app.inventory.currentHostsFile.isEmpty(), !answer);
    QVERIFY(first.isLocked());
}

void TestStartup::closingHidesInTrayOnlyWithTray_data()
{
    QTest::addColumn<bool>("tray");
    QTest::newRow("with a tray icon") << true;
    QTest::newRow("without one") << false;
}

void TestStartup::closingHidesInTrayOnlyWithTray()
{
    QFETCH(bool, tray);
    storeSettings({{QStringLiteral("FirstStart"), QStringLiteral("0")},
                   {QStringLiteral("MinimizeToTray"), QStringLiteral("1")},
                   {QStringLiteral("StandartHostsFile"), emptyHostsFile()}});
    Run run;
    run.frontend.trayAvailable = tray;
    QVERIFY(run.start());
    // True means that the close request only hid the window and the program lives on. Both rows
    // store MinimizeToTray as "1", so the missing tray icon alone turns the same request into a
    // real exit that gives up the lock.
    QCOMPARE(run.exit.initShutdown(), tray);
    QCOMPARE(run.frontend.calls.contains(QStringLiteral("hideInTray")), tray);
    QCOMPARE(run.exit.ended(), !tray);
    QCOMPARE(run.app.instanceLock().held(), tray);
}

void TestStartup::failSafeStoresDefaultsOnlyWhenConfirmed_data()
{
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<QString>("refreshTime");
    QTest::addColumn<QString>("lastMessage");
    QTest::newRow("confirmed") << true << QStringLiteral("5000")
                               << QStringLiteral("Settings have been saved. The tool will exit now.");
    QTest::newRow("cancelled") << false << QStringLiteral("7000")
                               << QStringLiteral("The settings were not changed. The tool will exit now.");
}

void TestStartup::failSafeStoresDefaultsOnlyWhenConfirmed()
{
    QFETCH(bool, confirm);
    QFETCH(QString, refreshTime);
    QFETCH(QString, lastMessage);
    // 7000 differs from the default of 5000, so the value read back at the end tells whether the
    // defaults were written.
    storeSettings({{QStringLiteral("RefreshTime"), QStringLiteral("7000")},
                   {QStringLiteral("StandartHostsFile"), emptyHostsFile()}});
    Run run({QStringLiteral("/FailSafe")});
    run.frontend.confirmDefaults = confirm;
    // Fail-safe mode ends the program whether or not the user confirms; only the stored settings
    // and the last message differ.
    QVERIFY(!run.start());
    QVERIFY(run.app.flags.failSafeMode);
    QVERIFY(run.exit.ended());
    QCOMPARE(run.prompts.messages.last().text, lastMessage);
    QCOMPARE(storedSetting(QStringLiteral("RefreshTime")), refreshTime);
    // Nothing of the normal start ran.
    QVERIFY(run.app.inventory.currentHostsFile.isEmpty());
    QVERIFY(!run.frontend.calls.contains(QStringLiteral("prepareWindow")));
}

// A signal's exit that runs inside a start-up dialog (the exit timer fires in its event loop) ends
// start-up there: no window, no status timer, nothing written after the exit.
void TestStartup::exitDuringAStartupMessageEndsStartup_data()
{
    QTest::addColumn<SettingsList>("settings");
    // Holds the title of a message, or "chooseHostsFile" for the file choice, which is recorded as
    // a frontend call and has no title.
    QTest::addColumn<QString>("dialog");
    using Settings = SettingsList;
    QTest::newRow("first-start message") << Settings{} << QStringLiteral("First start");
    // "abc" is no number, so reading the settings brings up an error message. FirstStart is "0"
    // here so that the first-start message does not come before it.
    QTest::newRow("settings error message")
        << Settings{{QStringLiteral("FirstStart"), QStringLiteral("0")},
                    {QStringLiteral("RefreshTime"), QStringLiteral("abc")}}
        << QStringLiteral("Error");
    QTest::newRow("hosts file choice")
        << Settings{{QStringLiteral("FirstStart"), QStringLiteral("0")}} << QStringLiteral("chooseHostsFile");
    QTest::newRow("hosts file that cannot be read")
        << Settings{{QStringLiteral("FirstStart"), QStringLiteral("0")},
                    {QStringLiteral("StandartHostsFile"), QStringLiteral("/nonexistent/hosts.xml")}}
        << QStringLiteral("Error");
}

void TestStartup::exitDuringAStartupMessageEndsStartup()
{
    QFETCH(SettingsList, settings);
    QFETCH(QString, dialog);
    storeSettings(settings);
    Run run;
    int exits = 0;
    // Runs whenever a recorded dialog is open and acts only in the one that the row names. For a
    // message, that one has to be the last in the list already.
    run.prompts.whileOpen = [&] {
        const bool inDialog =
            dialog == QStringLiteral("chooseHostsFile")
                ? run.frontend.calls.endsWith(dialog)
                : !run.prompts.messages.isEmpty() && run.prompts.messages.last().title == dialog;
        // The counter goes up only when the wanted dialog is open, because || stops at a true left
        // side. The first opening finds 0 and exits; another would raise the count to 2 and fail
        // the check on exits below.
        if (!inDialog || exits++ > 0)
            return;
        // Does directly what the exit timer would do from the dialog's event loop: the request
        // first, then the shutdown. The dialog returns afterwards, and start-up must notice that
        // the program has already ended.
        run.exit.requestExit();
        run.exit.initShutdown();
    };
    QVERIFY(!run.start());
    QCOMPARE(exits, 1);
    QVERIFY(run.exit.ended());
    QVERIFY(!run.frontend.calls.contains(QStringLiteral("showMainWindow")));
    QVERIFY(!run.app.status().statusTimerEnabled());
    QVERIFY(!run.app.flags.startupComplete);
    // Exactly one, since start-up must not run the shutdown a second time when it gives up.
    QCOMPARE(run.frontend.calls.count(QStringLiteral("closeWindows")), 1);
    QVERIFY(!QFile::exists(InstanceLock::lockFilePath()));
}

QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
