#include "ui/guifrontend.h"

#include "core/listseam.h"
#include "lang/languagefiles.h"
#include "persist/programoptions.h"
#include "shell/appcontext.h"
#include "shell/startup.h"
#include "ui/dialogs/programoptions/programoptionsdialog.h"
#include "ui/mainwindow/mainwindow.h"
#include "ui/splashwindow.h"

#include <QCoreApplication>
#include <QStandardPaths>

GuiFrontend::GuiFrontend(AppContext& app, MainWindow& window) : m_app(app), m_window(window) {}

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
        m_splash->HideMe(now);
}

void GuiFrontend::prepareWindow(const QString&)
{
    m_window.loadHostIcons();
    // The settings are loaded by now: the group list shows if they say so.
    m_window.applyGroupView();
    if (!m_app.flags.FailSafeMode)
        m_window.Translate();
}

void GuiFrontend::refreshHostList()
{
    m_window.listSeam().RefreshHostList();
}

bool GuiFrontend::confirmDefaultSettings(AppSettings& settings)
{
    // The options dialog with its built-in values and captions; its OK takes them over.
    ProgramOptions rules(m_app.services(), settings, m_app.tools);
    ProgramOptionsDialog::Environment environment;
    environment.failSafe = true;
    environment.languageFiles = availableLanguageFiles();
    ProgramOptionsDialog dialog(m_app.services(), rules, environment, &m_window);
    return dialog.exec() == QDialog::Accepted;
}

void GuiFrontend::showWelcome(const QString& text)
{
    m_window.setStatusPanelText(2, text);
}

QString GuiFrontend::chooseHostsFile()
{
    const Language& lang = m_app.language;
    return m_app.prompts().chooseOpenFile(
        lang.fGetText(173, QStringLiteral("Quorvel")),
        QStandardPaths::writableLocation(QStandardPaths::AppDataLocation),
        {lang.fGetText(16, QStringLiteral("XML Files")) + QStringLiteral(" (*.xml)"),
         lang.fGetText(16, QStringLiteral("MP Files")) + QStringLiteral(" (*.mp)")});
}

void GuiFrontend::showMainWindow()
{
    m_window.show();
}

void GuiFrontend::hideInTray()
{
    m_window.hide();
}

void GuiFrontend::closeWindows()
{
    m_closingForExit = true;
    m_window.close();
    m_splash.reset();
}
