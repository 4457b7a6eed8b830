#pragma once

#include <QtGlobal>

#include <functional>
#include <memory>

class AppContext;
class MainMenus;
class MainWindow;
class QAction;
class QMenu;
class WebAccess;

// Attaches the menus, the command toolbar and the context menus to the main
// window and gives their entries the program's commands: the dialogs, the
// hosts-file window, help, shut down, the external tools and the update check.
// It owns the command objects, so it lives as long as the window.
class MenuWiring
{
public:
    MenuWiring(AppContext& app, MainWindow& window, std::function<void()> saveSettings);
    ~MenuWiring();

    // After start-up: the captions of the loaded language, shut down shows when a plug-in can do it, Tools
    // when there are tools.
    void applyStartupState();
    // The menus' captions in the loaded language, this wiring's own entries included; nothing while
    // no language file is loaded.
    void retranslate();

    MainMenus& menus();
    // The server inside the window, for the options' Web access page.
    void setWebAccess(WebAccess* webAccess);
    QMenu* toolsMenu() const { return m_tools; }

private:
    struct Parts;
    void addShutdown();
    void showShutdown(bool available);
    // Reboot and Suspend after Shut down, shown only while the chosen plug-in answers them.
    void addPowerActions();
    void showPowerActions();
    // "Restart (shut down and wake)" after Shut down, for hosts that cannot reboot themselves.
    void addRestartCycle();
    void restartHost(qint32 hostIndex);
    void fillToolsMenu();
    void updateEnabled();

    AppContext& m_app;
    MainWindow& m_window;
    std::unique_ptr<Parts> m_parts;
    QAction* m_update = nullptr;
    QAction* m_shutdown = nullptr;
    QAction* m_shutdownButton = nullptr;
    QAction* m_groupShutdown = nullptr;
    QAction* m_restartCycle = nullptr;
    QAction* m_reboot = nullptr;
    QAction* m_suspend = nullptr;
    QMenu* m_tools = nullptr;
};
