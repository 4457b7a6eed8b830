#pragma once

#include "ui/dialogs/dialogcommands.h"
#include "ui/menus/menucommands.h"
#include "ui/qttranslations.h"

#include <QMap>
#include <QtGlobal>

#include <functional>
#include <memory>

class ExternalToolRunner;
class MainMenus;
class MainWindow;
class PluginHost;
class QAction;
class QMenu;
class QWidget;
class ShutdownDispatch;
class UpdateCheck;
class WebAccess;

// Attaches the menus, the command toolbar and the context menus to the main
// window and gives their entries the program's commands: the dialogs, the
// hosts-file window, help, shut down, the external tools and the update check.
// It owns the command objects, so it lives as long as the window.
class MenuWiring
{
public:
    // What the entries reach of the program: what the commands and the dialogs are given, and the
    // plug-ins, shut down, the external tools, the update check and the scanner window.
    struct Context
    {
        MenuCommands::Context commands;
        DialogCommands::Context dialogs;
        PluginHost& plugins;
        ShutdownDispatch& shutdown;
        ExternalToolRunner& externalTools;
        UpdateCheck& updateCheck;
        // The scanner window over `parent`, for the hosts-file window's "Scan Network".
        std::function<void(QWidget* parent)> openScanner;
    };

    MenuWiring(Context context, MainWindow& window, std::function<void()> saveSettings);
    ~MenuWiring();

    // After start-up: the captions of the loaded language, shut down shows when a plug-in can do it, Tools
    // when there are tools.
    void applyStartupState();
    // The menus' captions in the loaded language, this wiring's own entries included; nothing while
    // no language file is loaded. Qt's own texts follow the language too.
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

    Context m_context;
    MainWindow& m_window;
    std::unique_ptr<Parts> m_parts;
    QAction* m_update = nullptr;
    // What each host's running shutdown, reboot or suspend is doing, for the status bar.
    QMap<QString, QString> m_powerProgress;
    QAction* m_shutdown = nullptr;
    QAction* m_shutdownButton = nullptr;
    QAction* m_groupShutdown = nullptr;
    QAction* m_restartCycle = nullptr;
    QAction* m_reboot = nullptr;
    QAction* m_suspend = nullptr;
    QMenu* m_tools = nullptr;
    QtTranslations m_qtTexts;
};
