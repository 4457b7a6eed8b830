#pragma once

#include <QString>

class WindowSettings;
struct AppSettings;

// What start-up and exit need of the user interface: the main window and
// its companions with a display, nothing visible without one.
class Frontend
{
public:
    virtual ~Frontend() = default;

    // Where the settings of the main window are applied and read back.
    virtual WindowSettings& windowSettings() = 0;

    virtual void showSplash() = 0;
    // At once, or after the splash's own short delay.
    virtual void hideSplash(bool now) = 0;
    // The tray menu's title, the icons, the tray icon and the translated captions.
    virtual void prepareWindow(const QString& versionText) = 0;
    // The fail-safe start shows the built-in defaults for confirmation; true when confirmed
    // (the settings then hold what is to be stored).
    virtual bool confirmDefaultSettings(AppSettings& settings) = 0;
    // The welcome line of the status bar.
    virtual void showWelcome(const QString& text) = 0;
    // The hosts file to work with when no standard file is set; empty when the user cancels.
    virtual QString chooseHostsFile() = 0;
    virtual void refreshHostList() = 0;
    virtual void showMainWindow() = 0;

    // Closing the window may hide it in the tray only where a tray icon can bring it back.
    virtual bool canHideInTray() const = 0;
    virtual void hideInTray() = 0;
    virtual void hideTrayIcon() = 0;
    // The last step of the exit: every window goes.
    virtual void closeWindows() = 0;
};
