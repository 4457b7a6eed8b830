#include "ui/dialogs/dialogcommands.h"

#include "history/historyrecorder.h"

#include "core/grouplisteditor.h"
#include "core/hostinventory.h"
#include "core/hostproperties.h"
#include "core/listseam.h"
#include "core/logwriter.h"
#include "core/services.h"
#include "fileformats/hostsfile.h"
#include "lang/language.h"
#include "lang/languagefiles.h"
#include "pluginhost/secureonpasswords.h"
#include "settings/appsettings.h"
#include "settings/programoptions.h"
#include "settings/settingsnotifier.h"
#include "shell/appflags.h"
#include "status/statusmonitor.h"
#include "ui/dialogs/about/aboutdialog.h"
#include "ui/dialogs/find/finddialog.h"
#include "ui/dialogs/groups/groupsdialog.h"
#include "ui/dialogs/hostproperties/hostpropertiesdialog.h"
#include "ui/dialogs/programoptions/programoptionsdialog.h"
#include "ui/dialogs/programoptions/sitesoptions.h"
#include "ui/dialogs/waketimer/waketimerdialog.h"
#include "wake/packetsocket.h"
#include "wake/waketimereditor.h"

#include "ui/dialogs/common/iconfolderpictures.h"

#include <QPointer>

DialogCommands::DialogCommands(Context context, Environment environment)
    : m_context(context), m_env(std::move(environment))
{}

// Prefers the environment's pictures and otherwise creates the folder-based ones once. They are
// kept in a member because the options dialog is given their address and may itself stay loaded
// between openings.
const HostPictures& DialogCommands::pictures()
{
    if (m_env.pictures)
        return *m_env.pictures;
    // Until the window hands its icons over, they are read from the icon folder.
    if (!m_folderPictures)
        m_folderPictures = std::make_unique<IconFolderPictures>(IconFolderPictures::defaultFolder());
    return *m_folderPictures;
}

// Defined here because the header only declares the dialog and rules classes by name, and
// unique_ptr needs their full definitions to delete them.
DialogCommands::~DialogCommands() = default;

bool DialogCommands::failSafe() const
{
    return m_context.flags.failSafeMode;
}

namespace {
// Builds the save hook shared by the host, group and timer rules. It captures references to the
// hosts file and the inventory, so it writes the tables as they stand when it is called, and both
// must outlive the rules objects. An empty path is answered with false and nothing is written.
std::function<bool(const QString&)> tableSaver(const DialogCommands::Context& context)
{
    return [&hostsFile = context.hostsFile, &inventory = context.inventory](const QString& path) {
        if (path.isEmpty())
            return false;
        return hostsFile.saveHostsList(path, inventory.hostTable, inventory.groupTable);
    };
}
} // namespace

// Reads the setting after the dialog has closed, so a change made while it was open already
// counts. A slot without a dialog may be passed too, since resetting an empty pointer does
// nothing.
template <class Rules, class Dialog> void DialogCommands::close(Loaded<Rules, Dialog>& loaded)
{
    if (!m_context.settings.doNotUnloadForms)
        loaded.unload();
}

HostPropertiesDialog& DialogCommands::hostPropertiesDialog()
{
    Loaded<HostProperties, HostPropertiesDialog>& loaded = m_hostProperties;
    if (loaded.dialog) {
        // A kept dialog keeps what was typed last; the connection list is refilled in the current language.
        const HostPropertiesForm typed = loaded.dialog->form();
        if (!failSafe())
            loaded.dialog->retranslate();
        loaded.dialog->setForm(typed);
        const bool powerSettings =
            m_env.openPowerSettings && m_env.powerSettingsOffered && m_env.powerSettingsOffered();
        loaded.dialog->setPowerSettingsHook(powerSettings ? m_env.openPowerSettings : nullptr);
        return *loaded.dialog;
    }
    loaded.rules = std::make_unique<HostProperties>(m_context.services, m_context.inventory);
    loaded.rules->setHooks({tableSaver(m_context),
                            [this] {
                                if (m_env.lists)
                                    m_env.lists->refreshHostList();
                            },
                            [this](const QString& mac, const QString& password, QString* error) {
                                return m_context.secureOn.setPassword(mac, password, error);
                            }});
    loaded.dialog = std::make_unique<HostPropertiesDialog>(m_context.services, *loaded.rules, pictures(),
                                                           failSafe(), m_env.owner);
    // The plug-in chosen may change between two openings.
    const bool powerSettings =
        m_env.openPowerSettings && m_env.powerSettingsOffered && m_env.powerSettingsOffered();
    loaded.dialog->setPowerSettingsHook(powerSettings ? m_env.openPowerSettings : nullptr);
    // While it edits a host, every status pass refreshes the host's picture and status line.
    QObject::connect(&m_context.status, &StatusMonitor::statusRefreshed, loaded.dialog.get(),
                     &HostPropertiesDialog::refreshPropertiesDialog);
    return *loaded.dialog;
}

bool DialogCommands::openNewHostDialog()
{
    HostPropertiesDialog& dialog = hostPropertiesDialog();
    dialog.prepareNewHost();
    // The result is taken before close, which may delete the dialog that the reference points to.
    const bool added = dialog.exec() == QDialog::Accepted;
    close(m_hostProperties);
    return added;
}

bool DialogCommands::openHostPropertiesDialog(qint32 hostIndex, const QString& itemText)
{
    if (hostIndex < 0 || hostIndex >= m_context.inventory.hostCount)
        return false;
    HostPropertiesDialog& dialog = hostPropertiesDialog();
    dialog.prepareHost(hostIndex, itemText);
    if (HistoryRecorder* history = m_context.history ? m_context.history() : nullptr)
        dialog.showHistory(m_context.services, history->store());
    // The secret store's answer may take a moment: the dialog shows it when it comes, if it still
    // shows this host.
    const QString mac = m_context.inventory.hostTable.at(hostIndex).macAddress;
    m_context.secureOn.findOutHasPassword(
        mac, [shown = QPointer<HostPropertiesDialog>(&dialog), hostIndex](bool has) {
            if (shown && shown->currentHost() == hostIndex)
                shown->showSecureOnStored(has);
        });
    const bool changed = dialog.exec() == QDialog::Accepted;
    close(m_hostProperties);
    return changed;
}

// Runs the single find dialog, which is bound to its list at construction. A call with another
// list replaces the dialog, and the texts typed so far go with it. The dialog does not pass
// through close, so DoNotUnloadForms has no effect on it.
void DialogCommands::openFind(HostListTarget& list)
{
    // Kept while the commands live, so that it keeps its option and texts between searches.
    if (!m_find || m_findList != &list) {
        m_findList = &list;
        m_find = std::make_unique<FindDialog>(m_context.services, m_context.inventory, list, failSafe(),
                                              m_env.owner);
    }
    m_find->exec();
}

bool DialogCommands::openEditGroups()
{
    Loaded<GroupListEditor, GroupsDialog>& loaded = m_groups;
    if (loaded.dialog) {
        // The tables may have changed since (another hosts file): a kept dialog shows them as they are.
        loaded.rules->load();
        loaded.dialog->retranslate();
        // Has to follow load, since it copies the names that the rules object holds.
        loaded.dialog->fillGroupList();
    } else {
        loaded.rules = std::make_unique<GroupListEditor>(m_context.services, m_context.inventory);
        loaded.rules->setHooks({tableSaver(m_context), [this](bool keepSelection) {
                                    if (m_env.lists)
                                        m_env.lists->refreshGroupList(keepSelection);
                                }});
        // No load is needed on this path, because the dialog's constructor loads the editor and
        // fills the list itself. The hooks are already set by then.
        loaded.dialog = std::make_unique<GroupsDialog>(m_context.services, *loaded.rules, m_env.owner);
    }
    const bool stored = loaded.dialog->exec() == QDialog::Accepted;
    close(loaded);
    return stored;
}

// Creates the rules object on its own first, so that loadSettings can refuse before a dialog is
// built. The return value tells that the dialog was shown, not that the user confirmed it.
bool DialogCommands::openTimer(const std::function<bool(WakeTimerEditor&)>& loadSettings)
{
    Loaded<WakeTimerEditor, WakeTimerDialog>& loaded = m_timer;
    if (!loaded.rules) {
        loaded.rules = std::make_unique<WakeTimerEditor>(m_context.services, m_context.inventory);
        // The status is refreshed through the monitor, with the editor deciding whether
        // notifications are held back.
        loaded.rules->setHooks({tableSaver(m_context), [this](bool noNotification) {
                                    m_context.status.refreshStatus(noNotification);
                                }});
    }
    if (!loadSettings(*loaded.rules)) {
        // A refused opening releases the slot like a closed dialog. With DoNotUnloadForms the
        // rules object stays for the next attempt.
        close(loaded);
        return false;
    }
    // Tested apart from the rules object, which may have been kept from a refused opening that
    // never got as far as a dialog.
    if (!loaded.dialog)
        loaded.dialog =
            std::make_unique<WakeTimerDialog>(m_context.services, *loaded.rules, failSafe(), m_env.owner);
    else if (!failSafe())
        loaded.dialog->retranslate();
    // Needed for a new and a kept dialog alike: loadSettings has just changed the rules object,
    // and the dialog has to show those values.
    loaded.dialog->showLoadedSettings();
    loaded.dialog->exec();
    close(loaded);
    return true;
}

bool DialogCommands::openTimerForHosts(const QList<qint32>& selectedHosts, qint32 currentHost)
{
    // Capturing the list by reference is sound here because openTimer calls the function before it
    // returns and does not store it.
    return openTimer([&selectedHosts, currentHost](WakeTimerEditor& editor) {
        return editor.loadCurrentSettingsForHosts(selectedHosts, currentHost);
    });
}

bool DialogCommands::openTimerForGroups(const QStringList& selectedEntries)
{
    m_context.services.log.debug(QStringLiteral("frmWake::mnuPopGroupTimer_Click()"));
    const bool shown = openTimer([&selectedEntries](WakeTimerEditor& editor) {
        return editor.loadCurrentSettingsForGroups(selectedEntries);
    });
    // The group list is rebuilt whenever the dialog was shown, also after a cancel, since the
    // result does not tell the two apart.
    if (shown && m_env.lists)
        m_env.lists->refreshGroupList(true);
    return shown;
}

bool DialogCommands::openOptions()
{
    Loaded<ProgramOptions, ProgramOptionsDialog>& loaded = m_options;
    if (loaded.dialog) {
        // A kept dialog stays on its page but shows the settings as they are now, not a cancelled edit.
        if (!failSafe()) {
            loaded.dialog->retranslate();
            loaded.dialog->setForm(loaded.rules->formOfSettings());
            loaded.dialog->refreshPreview();
        }
    } else {
        loaded.rules =
            std::make_unique<ProgramOptions>(m_context.services, m_context.settings, m_context.tools);
        ProgramOptions::Hooks hooks;
        hooks.pluginId = m_env.pluginId;
        hooks.announceChanges = [this] {
            m_context.settingsNotifier.announceChanges();
        };
        hooks.applyLanguage = [this](const QString& file) {
            // The file has to be loaded before the main window sets its texts again, or the window
            // would pick up the former language.
            m_context.language.loadLanguageFile(resolveLanguageFile(file));
            if (m_env.retranslateMainWindow)
                m_env.retranslateMainWindow();
        };
        hooks.saveSettings = m_env.saveSettings;
        hooks.canSendFrom = [](const QString& address) {
            return PacketSocket::canSendFrom(address);
        };
        hooks.refreshGroupList = [this] {
            if (m_env.lists)
                m_env.lists->refreshGroupList(true);
        };
        loaded.rules->setHooks(hooks);
        ProgramOptionsDialog::Environment environment;
        environment.failSafe = failSafe();
        // Active means that the callback is set and returns a value. A value holding an empty list
        // still counts as active.
        environment.frameworkActive = static_cast<bool>(m_env.pluginInformation && m_env.pluginInformation());
        // Calling an unset std::function throws, so the callback is tested first.
        if (m_env.shutdownPlugins)
            environment.shutdownPlugins = m_env.shutdownPlugins();
        environment.languageFiles = availableLanguageFiles();
        environment.pictures = &pictures();
        environment.configurePlugin = m_env.configurePlugin;
        if (!failSafe()) {
            // The page's rules are owned here and handed over as a plain pointer. They are
            // replaced only on this path, when no options dialog exists that could still use the
            // former object. In fail-safe mode this whole block is skipped.
            m_sitesOptions = std::make_unique<SitesOptions>(
                m_context.settings,
                SitesOptions::Hooks{m_context.storeSitesPassword, m_context.restartSites});
            environment.sites = m_sitesOptions.get();
            environment.webAccess = m_webAccess;
            environment.settings = &m_context.settings;
            environment.saveSettings = m_env.saveSettings;
        }
        environment.webhooks = &m_context.webhooks;
        loaded.dialog = std::make_unique<ProgramOptionsDialog>(m_context.services, *loaded.rules, environment,
                                                               m_env.owner);
    }
    const bool stored = loaded.dialog->run() == QDialog::Accepted;
    close(loaded);
    return stored;
}

// Builds the dialog on the stack, so it is gone after closing whatever DoNotUnloadForms says.
void DialogCommands::openAbout()
{
    // Having no value differs from an empty list: it stands for no running framework, and it is
    // also what remains when the callback is not set.
    std::optional<QStringList> plugins;
    if (m_env.pluginInformation)
        plugins = m_env.pluginInformation();
    AboutDialog dialog(m_context.services, plugins, failSafe(), m_env.owner);
    dialog.exec();
}
