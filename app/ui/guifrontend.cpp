#include "ui/guifrontend.h"

#include "core/listseam.h"
#include "lang/languagefiles.h"
#include "settings/programoptions.h"
#include "shell/appcontext.h"
#include "shell/startup.h"
#include "ui/dialogs/programoptions/programoptionsdialog.h"
#include "ui/hostsfilewindow/hostsfilewindow.h"
#include "ui/hostsfilewindow/hostsfolder.h"
#include "ui/mainwindow/mainwindow.h"
#include "ui/scanner/scannerwindow.h"
#include "ui/splashwindow.h"
#include "ui/tray/trayicon.h"
#include "wake/packetsocket.h"

#include <QCoreApplication>

GuiFrontend::GuiFrontend(AppContext& app, MainWindow& window, TrayIcon& tray)
    : m_app(app), m_window(window), m_tray(tray)
{}

GuiFrontend::~GuiFrontend() = default;

WindowSettings& GuiFrontend::windowSettings()
{
    return m_window;
}

void GuiFrontend::showSplash()
{
    m_splash = std::make_unique<SplashWindow>(Startup::versionText());
    m_splash->show();
    // Painted at once: start-up keeps the event loop busy until the window shows.
    QCoreApplication::processEvents();
}

void GuiFrontend::hideSplash(bool now)
{
    if (m_splash)
        m_splash->hideSplash(now);
}

void GuiFrontend::prepareWindow(const QString& versionText)
{
    m_window.loadHostIcons();
    // The settings are loaded by now: the group list shows if they say so.
    m_window.applyGroupView();
    m_tray.setTitle(versionText);
    m_tray.showTrayIcon(true);
    if (!m_app.flags.failSafeMode) {
        m_window.retranslate();
        m_tray.retranslate();
    }
}

void GuiFrontend::refreshHostList()
{
    m_window.listSeam().refreshHostList();
}

bool GuiFrontend::confirmDefaultSettings(AppSettings& settings)
{
    // The options dialog with its built-in values and captions; its OK takes them over.
    ProgramOptions rules(m_app.services(), settings, m_app.tools);
    ProgramOptions::Hooks hooks;
    hooks.canSendFrom = [](const QString& address) {
        return PacketSocket::canSendFrom(address);
    };
    rules.setHooks(hooks);
    ProgramOptionsDialog::Environment environment;
    environment.failSafe = true;
    environment.languageFiles = availableLanguageFiles();
    ProgramOptionsDialog dialog(m_app.services(), rules, environment, &m_window);
    return dialog.run() == QDialog::Accepted;
}

void GuiFrontend::showWelcome(const QString& text)
{
    m_window.setStatusPanelText(2, text);
}

QString GuiFrontend::chooseHostsFile()
{
    HostsFileWindow window(m_app.services(), m_app.settings, HostsFolder(), m_app.inventory.currentHostsFile,
                           m_saveSettings, &m_window);
    // At the first start too: a new user may want the scanner to find the hosts.
    window.setScanNetwork([this](QWidget* parent) { ScannerWindow::openModal(m_app, parent); });
    return window.choose();
}

void GuiFrontend::showMainWindow()
{
    m_window.show();
}

bool GuiFrontend::canHideInTray() const
{
    return m_tray.available();
}

void GuiFrontend::hideInTray()
{
    m_tray.showTrayIcon(true);
    m_window.hide();
}

void GuiFrontend::hideTrayIcon()
{
    m_tray.showTrayIcon(false);
}

void GuiFrontend::closeWindows()
{
    m_closingForExit = true;
    m_window.close();
    m_splash.reset();
}
