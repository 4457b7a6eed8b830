/*
 * Prepares a run on the terminal: application object, identity, context, log output and stored
 * settings, in that order. The error sink and log switches come before loading, so they already
 * apply to messages logged while the settings are read.
 */
#include "shell/consolerun.h"

#include "settings/settingsstore.h"
#include "settings/windowsettings.h"
#include "shell/applicationidentity.h"
#include "shell/logswitches.h"

#include <cstdio>

ConsoleRun::ConsoleRun(int& argc, char** argv, const CommandLine& commandLine) : m_application(argc, argv)
{
    setApplicationIdentity();
    m_app = std::make_unique<AppContext>();
    AppContext& app = *m_app;
    // Why the work cannot be done (no ICMP socket, no network card) belongs on the terminal.
    app.log.addSink([](const QString& text, qint16 level) {
        if (level >= LogWriter::Error)
            std::fputs((text + QLatin1Char('\n')).toLocal8Bit().constData(), stderr);
    });
    applyLogSwitches(app.log, commandLine);
    // The store needs a target for window settings; this one is discarded afterwards.
    StoredWindowSettings window;
    SettingsStore(app.services(),
                  {app.settings, window, app.tools, app.inventory, app.language, &app.settingsNotifier})
        .loadSettings();
}
