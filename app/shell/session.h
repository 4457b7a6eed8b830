#pragma once

#include "persist/settingsstore.h"

class AppContext;
class CommandLine;
class Frontend;

// One run of the program: what it owns, its user interface, its command
// line, and what start-up has brought up so far (so that the exit only
// undoes what was done).
struct Session
{
    Session(AppContext& app, Frontend& frontend, const CommandLine& commandLine);

    AppContext& app;
    Frontend& frontend;
    const CommandLine& commandLine;
    SettingsStore settingsStore;

    // The settings were read from the store (or confirmed in the fail-safe start). Only then are
    // they written back: settings never read would overwrite the user's with empty values.
    bool settingsLoaded = false;
    bool socketsStarted = false;
    bool splashShown = false;
};
