#pragma once

#include "settings/settingsstore.h"

#include <algorithm>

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

    // The command-line actions have run (each one's failures are in exitCode).
    bool actionsRun = false;
    // A `/Close` run has given the broker its time to take the wakes of site hosts (the documented
    // 10 s); the end does not wait for them again.
    bool siteDeliveryAwaited = false;

    // What the process ends with, for scripts: 0 when every action worked,
    // 1 when a host or group was not found or could not be reached, 2 when
    // the hosts file could not be read or saved, 3 when the actions asked for
    // were not carried out at all (another instance runs, or the program was
    // ended before them). The worst failure counts.
    enum ExitCode
    {
        Success = 0,
        ActionFailed = 1,
        HostsFileFailed = 2,
        ActionsNotRun = 3,
    };
    int exitCode = Success;
    void noteFailure(ExitCode code) { exitCode = std::max(exitCode, int(code)); }
};
