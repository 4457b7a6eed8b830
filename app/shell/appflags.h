#pragma once

// The flags of the program's life.
struct AppFlags
{
    // An exit has been asked for: the exit timer ends the program, the status
    // timer stops itself, and closing the window no longer goes to the tray.
    bool ExitRequested = false;
    // False until the end of start-up; state-change commands and notifications wait for it.
    bool StartupComplete = false;
    // Started with "/FailSafe": windows keep their built-in texts.
    bool FailSafeMode = false;
    // A shutdown plug-in is loaded: the window offers the Shut down button and menu entry.
    bool ShutdownAvailable = false;
};
