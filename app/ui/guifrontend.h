#pragma once

#include "shell/frontend.h"

#include <functional>
#include <memory>

class AppContext;
class MainWindow;
class SplashWindow;
class TrayIcon;

// The user interface with a display: the main window, the splash and the
// dialogs of start-up.
class GuiFrontend : public Frontend
{
public:
    GuiFrontend(AppContext& app, MainWindow& window, TrayIcon& tray);

    // Saves all settings; the hosts-file window stores the standard file through it.
    void setSettingsSaver(std::function<void()> saver) { m_saveSettings = std::move(saver); }
    ~GuiFrontend() override;

    WindowSettings& windowSettings() override;
    void showSplash() override;
    void hideSplash(bool now) override;
    void prepareWindow(const QString& versionText) override;
    bool confirmDefaultSettings(AppSettings& settings) override;
    void showWelcome(const QString& text) override;
    QString chooseHostsFile() override;
    void refreshHostList() override;
    void showMainWindow() override;
    // Without a notification area a hidden window could never be brought back.
    bool canHideInTray() const override;
    void hideInTray() override;
    void hideTrayIcon() override;
    void closeWindows() override;

    // The exit is under way: closing the window no longer asks anything.
    bool closingForExit() const { return m_closingForExit; }

private:
    AppContext& m_app;
    MainWindow& m_window;
    TrayIcon& m_tray;
    std::function<void()> m_saveSettings;
    std::unique_ptr<SplashWindow> m_splash;
    bool m_closingForExit = false;
};
