/*
 * Assembles window, tray icon, frontend, session and exit as one run, then asks the exit to shut
 * down with minimizeToTray set. The tray is a recording object: a test sets whether it is
 * available and emits its double click. With a tray, the shutdown only hides the window and the
 * double click brings it back; without one, the same call ends the run.
 */
#include "recordingtray.h"
#include "shell/appcontext.h"
#include "shell/commandline.h"
#include "shell/programexit.h"
#include "shell/session.h"
#include "support/recordingprompts.h"
#include "ui/guifrontend.h"
#include "ui/icons/hostimagelist.h"
#include "ui/mainwindow/mainwindow.h"
#include "ui/tray/trayicon.h"

#include <QApplication>
#include <QIcon>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The real window, frontend and exit of a run, with the notification area recorded.
struct WindowRun
{
    // Members are built from top to bottom and destroyed in reverse. Later ones take references to
    // earlier ones, so this order must stay.
    CommandLine commandLine = CommandLine::parse({});
    AppContext app{[](LogWriter&) {
        return std::make_unique<RecordingPrompts>();
    }};
    HostImageList images{app.log};
    MainWindow window{{app.services(), app.inventory, app.settings, images}};
    RecordingTray tray;
    TrayIcon trayIcon{app.services(), tray, window, [] {
                          return true;
                      }};
    GuiFrontend frontend{app, window, trayIcon};
    Session session{app, frontend, commandLine};
    ProgramExit exit{session};
};

} // namespace

// Closing the window with MinimizeToTray: into the tray where there is one, out of the program otherwise.
class TestTrayWindow : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;

private slots:
    void initTestCase() { qputenv("XDG_CONFIG_HOME", m_home.path().toLocal8Bit()); }

    void closingHidesInTheTrayWhereThereIsOne()
    {
        WindowRun run;
        run.app.settings.minimizeToTray = true;
        run.window.show();
        // True means the program goes on, hidden in the tray; the other test gets false because
        // the run has ended.
        QVERIFY(run.exit.initShutdown());
        QVERIFY(!run.window.isVisible());
        QVERIFY(run.tray.visible);
        QVERIFY(!run.exit.ended());
        emit run.tray.doubleClicked();
        QVERIFY(run.window.isVisible());
    }

    void closingExitsWithoutANotificationArea()
    {
        WindowRun run;
        run.app.settings.minimizeToTray = true;
        run.tray.available = false;
        run.window.show();
        QVERIFY(!run.exit.initShutdown());
        QVERIFY(run.exit.ended());
    }
};

QTEST_MAIN(TestTrayWindow)
#include "tst_traywindow.moc"
