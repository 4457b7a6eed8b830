#pragma once

#include "settings/windowsettings.h"
#include "shell/frontend.h"

class UserPrompts;

// A run without a display: no window, no splash, no tray. The settings of
// the window are only kept, so that they are written back unchanged.
class HeadlessFrontend : public Frontend
{
public:
    explicit HeadlessFrontend(UserPrompts& prompts) : m_prompts(prompts) {}

    WindowSettings& windowSettings() override { return m_window; }
    void showSplash() override {}
    void hideSplash(bool) override {}
    void prepareWindow(const QString&) override {}
    bool confirmDefaultSettings(AppSettings& settings) override;
    void showWelcome(const QString&) override {}
    QString chooseHostsFile() override;
    void refreshHostList() override {}
    void showMainWindow() override {}
    bool canHideInTray() const override { return false; }
    void hideInTray() override {}
    void hideTrayIcon() override {}
    void closeWindows() override {}

private:
    UserPrompts& m_prompts;
    StoredWindowSettings m_window;
};
