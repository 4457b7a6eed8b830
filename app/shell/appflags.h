#pragma once

// The flags of the program's life.
struct AppFlags
{
    // An exit has been asked for: the exit timer ends the program, the status
    // timer stops itself, and closing the window no longer goes to the tray.
    bool exitRequested = false;
    // False until the end of start-up; state-change commands and notifications wait for it.
    bool startupComplete = false;
    // Started with "/FailSafe": windows keep their built-in texts.
    bool failSafeMode = false;
    // A shutdown plug-in is loaded: the window offers the Shut down button and menu entry.
    bool shutdownAvailable = false;
    // A report (`--status`): it only looks, so the hosts file is never written, not even for hosts
    // that moved to a new address.
    bool hostsFileReadOnly = false;
};
