/*
 * Holds references to the context, front end and command line, which must outlive the session, and
 * builds the settings store from the first two.
 */
#include "shell/session.h"

#include "shell/appcontext.h"
#include "shell/frontend.h"

Session::Session(AppContext& app, Frontend& frontend, const CommandLine& commandLine)
    : app(app), frontend(frontend), commandLine(commandLine),
      settingsStore(app.services(), {app.settings, frontend.windowSettings(), app.tools, app.inventory,
                                     app.language, &app.settingsNotifier})
{}
