#include "ui/guiprogram.h"

#include "serve/program/webaccess.h"
#include "shell/appcontext.h"
#include "shell/applicationidentity.h"
#include "shell/programexit.h"
#include "shell/session.h"
#include "shell/startup.h"
#include "shell/terminationsignals.h"
#include "ui/artwork/artwork.h"
#include "ui/desktopurlopener.h"
#include "ui/guifrontend.h"
#include "ui/icons/hostimagelist.h"
#include "ui/mainwindow/mainwindow.h"
#include "ui/mainwindow/menuwiring.h"
#include "ui/programcontexts.h"
#include "ui/tray/systemtray.h"
#include "ui/tray/trayicon.h"
#include "ui/widgetprompts.h"
#include "ui/windowwiring.h"

#include <QApplication>

int GuiProgram::run(int& argc, char** argv)
{
    QApplication application(argc, argv);
    setApplicationIdentity();
    // The program ends through its exit, which saves first, not when the last window closes.
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setWindowIcon(programIcon());

    DesktopUrlOpener urlOpener; // outlives the update check that uses it
    AppContext app([](LogWriter&) { return std::make_unique<WidgetPrompts>(); });
    HostImageList images(app.log);
    MainWindow window({app.services(), app.inventory, app.settings, images});
    auto& prompts = static_cast<WidgetPrompts&>(app.prompts());
    prompts.setParentWindow(&window);
    wireMainWindow(app, window);
    app.updateCheck().setUrlOpener(&urlOpener);
    SystemTray systemTray;
    TrayIcon tray(app.services(), systemTray, window, [&app] { return app.flags.startupComplete; });
    GuiFrontend frontend(app, window, tray);
    Session session(app, frontend, m_commandLine);
    ProgramExit exit(session);

    QObject::connect(&window, &MainWindow::exitRequested, &exit, &ProgramExit::requestExit);
    QObject::connect(&tray, &TrayIcon::exitRequested, &exit, &ProgramExit::requestExit);
    QObject::connect(&app.status(), &StatusMonitor::notificationRequested, &tray,
                     [&tray](const QString& caption, const QString& text, int icon, int displayMs) {
                         tray.showTooltip(caption, text, icon, displayMs / 1000, true);
                     });
    const auto saveSettings = [&session] {
        if (session.settingsLoaded)
            session.settingsStore.saveSettings();
    };
    window.setSettingsSaver(saveSettings);
    MenuWiring menus(menuWiringContext(app), window, saveSettings);
    WebAccess webAccess(app);
    menus.setWebAccess(&webAccess);
    frontend.setSettingsSaver(saveSettings);
    window.setCloseHandler([&] { return !frontend.closingForExit() && exit.initShutdown(); });
    watchTerminationSignals([&exit, &prompts, &app] {
        // Asked to end by the system, the exit logs what fails (as without a display) instead of
        // waiting on a message box that nobody may be there to answer.
        prompts.stopAsking(app.log);
        exit.requestExit();
    });

    // The window's timers run from the moment it exists.
    app.wakeTimer().start();
    exit.startExitTimer();
    if (!Startup(session, exit).run())
        return 0;
    menus.applyStartupState();
    // The window watches for demands; a /Close run (the same start-up) acts only on the hosts it names.
    app.startWakeOnDemand();
    // After the hosts file is loaded: the page serves its hosts from the first request on.
    webAccess.apply(WebAccess::settingsOf(app.settings));
    return QApplication::exec();
}
