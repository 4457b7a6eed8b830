#include "ui/dialogs/dialogcommands.h"

#include "core/grouplisteditor.h"
#include "core/hostproperties.h"
#include "core/listseam.h"
#include "lang/languagefiles.h"
#include "persist/programoptions.h"
#include "shell/appcontext.h"
#include "ui/dialogs/about/aboutdialog.h"
#include "ui/dialogs/find/finddialog.h"
#include "ui/dialogs/groups/groupsdialog.h"
#include "ui/dialogs/hostproperties/hostpropertiesdialog.h"
#include "ui/dialogs/programoptions/programoptionsdialog.h"
#include "ui/dialogs/waketimer/waketimerdialog.h"
#include "wake/waketimereditor.h"

#include "ui/dialogs/common/iconfolderpictures.h"

DialogCommands::DialogCommands(AppContext& app, Environment environment)
    : m_app(app), m_env(std::move(environment))
{}

const HostPictures& DialogCommands::pictures()
{
    if (m_env.pictures)
        return *m_env.pictures;
    // Until the window hands its icons over, they are read from the icon folder.
    if (!m_folderPictures)
        m_folderPictures = std::make_unique<IconFolderPictures>(IconFolderPictures::defaultFolder());
    return *m_folderPictures;
}

DialogCommands::~DialogCommands() = default;

bool DialogCommands::failSafe() const
{
    return m_app.flags.FailSafeMode;
}

namespace {
std::function<bool(const QString&)> tableSaver(AppContext& app)
{
    return [&app](const QString& path) {
        if (path.isEmpty())
            return false;
        return app.hostsFile().SaveHostsList(path, app.inventory.HostTable, app.inventory.GroupTable);
    };
}
} // namespace

bool DialogCommands::OpenNewHostDlg()
{
    HostProperties rules(m_app.services(), m_app.inventory);
    rules.setHooks({tableSaver(m_app), [this] {
                        if (m_env.lists)
                            m_env.lists->RefreshHostList();
                    }});
    HostPropertiesDialog dialog(m_app.services(), rules, pictures(), failSafe(), m_env.owner);
    dialog.prepareNewHost();
    return dialog.exec() == QDialog::Accepted;
}

bool DialogCommands::OpenHostPropertiesDlg(qint32 hostIndex, const QString& itemText)
{
    if (hostIndex < 0 || hostIndex >= m_app.inventory.HostCount)
        return false;
    HostProperties rules(m_app.services(), m_app.inventory);
    rules.setHooks({tableSaver(m_app), [this] {
                        if (m_env.lists)
                            m_env.lists->RefreshHostList();
                    }});
    HostPropertiesDialog dialog(m_app.services(), rules, pictures(), failSafe(), m_env.owner);
    dialog.prepareHost(hostIndex, itemText);
    // While it is open every status pass refreshes the host's picture and status line.
    QObject::connect(&m_app.status(), &StatusMonitor::statusRefreshed, &dialog,
                     &HostPropertiesDialog::fRefreshPropertyDlgInformation);
    return dialog.exec() == QDialog::Accepted;
}

void DialogCommands::openFind(HostListTarget& list)
{
    // Kept while the commands live, so that it keeps its option and texts between searches.
    if (!m_find || m_findList != &list) {
        m_findList = &list;
        m_find =
            std::make_unique<FindDialog>(m_app.services(), m_app.inventory, list, failSafe(), m_env.owner);
    }
    m_find->exec();
}

bool DialogCommands::openEditGroups()
{
    GroupListEditor editor(m_app.services(), m_app.inventory);
    editor.setHooks({tableSaver(m_app), [this](bool keepSelection) {
                         if (m_env.lists)
                             m_env.lists->RefreshGroupList(keepSelection);
                     }});
    GroupsDialog dialog(m_app.services(), editor, m_env.owner);
    return dialog.exec() == QDialog::Accepted;
}

bool DialogCommands::openTimerForHosts(const QList<qint32>& selectedHosts, qint32 currentHost)
{
    WakeTimerEditor editor(m_app.services(), m_app.inventory);
    if (!editor.GetCurrentSettingsForHosts(selectedHosts, currentHost))
        return false;
    editor.setHooks({tableSaver(m_app), [this](bool noNotification) {
                         m_app.status().RefreshStatus(noNotification);
                     }});
    WakeTimerDialog dialog(m_app.services(), editor, failSafe(), m_env.owner);
    dialog.showLoadedSettings();
    dialog.exec();
    return true;
}

bool DialogCommands::openTimerForGroups(const QStringList& selectedEntries)
{
    m_app.log.debug(QStringLiteral("frmWake::mnuPopGroupTimer_Click()"));
    WakeTimerEditor editor(m_app.services(), m_app.inventory);
    if (!editor.GetCurrentSettingsForGroups(selectedEntries))
        return false;
    editor.setHooks({tableSaver(m_app), [this](bool noNotification) {
                         m_app.status().RefreshStatus(noNotification);
                     }});
    WakeTimerDialog dialog(m_app.services(), editor, failSafe(), m_env.owner);
    dialog.showLoadedSettings();
    dialog.exec();
    if (m_env.lists)
        m_env.lists->RefreshGroupList(true);
    return true;
}

bool DialogCommands::openOptions()
{
    ProgramOptions rules(m_app.services(), m_app.settings, m_app.tools);
    ProgramOptions::Hooks hooks;
    hooks.pluginId = m_env.pluginId;
    hooks.applyRefreshTime = [this](int milliseconds) {
        m_app.status().setRefreshInterval(milliseconds);
    };
    hooks.applyLanguage = [this](const QString& file) {
        m_app.language.LoadLanguageFile(resolveLanguageFile(file));
        if (m_env.retranslateMainWindow)
            m_env.retranslateMainWindow();
    };
    hooks.saveSettings = m_env.saveSettings;
    hooks.refreshGroupList = [this] {
        if (m_env.lists)
            m_env.lists->RefreshGroupList(true);
    };
    rules.setHooks(hooks);
    ProgramOptionsDialog::Environment environment;
    environment.failSafe = failSafe();
    environment.frameworkActive = static_cast<bool>(m_env.pluginInformation && m_env.pluginInformation());
    if (m_env.shutdownPlugins)
        environment.shutdownPlugins = m_env.shutdownPlugins();
    environment.languageFiles = availableLanguageFiles();
    environment.pictures = &pictures();
    environment.configurePlugin = m_env.configurePlugin;
    ProgramOptionsDialog dialog(m_app.services(), rules, environment, m_env.owner);
    return dialog.exec() == QDialog::Accepted;
}

void DialogCommands::openAbout()
{
    std::optional<QStringList> plugins;
    if (m_env.pluginInformation)
        plugins = m_env.pluginInformation();
    AboutDialog dialog(m_app.services(), plugins, failSafe(), m_env.owner);
    dialog.exec();
}
