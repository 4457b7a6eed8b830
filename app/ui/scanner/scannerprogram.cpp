/*
 * Runs the scanner window as a program of its own: it sets up the application context, loads the
 * settings, shows the window and stays in the event loop until the program quits.
 */
#include "ui/scanner/scannerprogram.h"

#include "settings/settingsstore.h"
#include "settings/windowsettings.h"
#include "shell/appcontext.h"
#include "shell/applicationidentity.h"
#include "shell/logswitches.h"
#include "ui/scanner/scannerwindow.h"
#include "ui/widgetprompts.h"

#include <QApplication>

int ScannerProgram::run(int& argc, char** argv)
{
    QApplication application(argc, argv);
    setApplicationIdentity();
    AppContext app([](LogWriter&) { return std::make_unique<WidgetPrompts>(); });
    applyLogSwitches(app.log, m_commandLine);
    StoredWindowSettings window;
    SettingsStore(app.services(),
                  {app.settings, window, app.tools, app.inventory, app.language, &app.settingsNotifier})
        .loadSettings();
    ScannerWindow scanner(app);
    // The cast relies on the factory given to AppContext above, which creates WidgetPrompts.
    static_cast<WidgetPrompts&>(app.prompts()).setParentWindow(&scanner);
    scanner.show();
    return QApplication::exec();
}
