#pragma once

#include <QList>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class HistoryRecorder;
class ExternalToolTable;
class FindDialog;
class GroupListEditor;
class GroupsDialog;
class HostListTarget;
class HostPictures;
class HostProperties;
class HostPropertiesDialog;
class HostsFile;
class Language;
class ListSeam;
class ProgramOptions;
class ProgramOptionsDialog;
class QWidget;
class SecureOnPasswords;
class SettingsNotifier;
class SitesOptions;
class StatusMonitor;
class WakeTimerDialog;
class WakeTimerEditor;
class WebAccess;
class Webhooks;
struct AppFlags;
struct AppSettings;
struct HostInventory;
struct Services;

// The commands that open the dialogs, as the menus, toolbars and the host
// list call them. Each opens its dialog modally over the main window and
// leaves the tables, the hosts file and the settings as the dialog's OK or
// Cancel decided. With the setting DoNotUnloadForms a closed dialog is only
// hidden and shown again at its next opening, with what the user left in it
// (the new-host fields, the options page); what it shows of the tables and
// settings is read anew each time.
class DialogCommands
{
public:
    // What the dialogs read and change of the program; not the whole program.
    struct Context
    {
        Services& services;
        // Changed by the options' language.
        Language& language;
        HostInventory& inventory;
        AppSettings& settings;
        ExternalToolTable& tools;
        // Fail-safe mode: the dialogs stay in their built-in texts.
        const AppFlags& flags;
        HostsFile& hostsFile;
        SecureOnPasswords& secureOn;
        // Its passes refresh an open host's picture.
        StatusMonitor& status;
        // Told of the options' changes at OK, for those that follow them (the status cycle's interval).
        SettingsNotifier& settingsNotifier;
        Webhooks& webhooks;
        // The Sites page: the broker password into the secret store, then the link started anew.
        std::function<bool(const QString& password, QString* error)> storeSitesPassword;
        std::function<void()> restartSites;
        // The history, once the run keeps one (null before and without): the properties show it.
        std::function<HistoryRecorder*()> history;
    };

    struct Environment
    {
        QWidget* owner = nullptr;
        // The host and group lists; null until the window has them.
        ListSeam* lists = nullptr;
        const HostPictures* pictures = nullptr;
        // The framework's information line and one per plug-in; no value while no framework runs.
        std::function<std::optional<QStringList>()> pluginInformation;
        // Plug-in id of a ProgID, below 0 when none is loaded.
        std::function<int(const QString& progId)> pluginId;
        std::function<QStringList()> shutdownPlugins;
        std::function<void(const QString& progId)> configurePlugin;
        // The chosen shutdown plug-in's settings of one host, from its properties; unset, or
        // `powerSettingsOffered` false: the properties offer none.
        std::function<bool()> powerSettingsOffered;
        std::function<void(const QString& name, const QString& address, const QString& mac)>
            openPowerSettings;
        std::function<void()> retranslateMainWindow;
        std::function<void()> saveSettings;
    };

    DialogCommands(Context context, Environment environment);
    ~DialogCommands();

    // openNewHostDialog: true when a host was added.
    bool openNewHostDialog();
    // openHostPropertiesDialog for the host of the list's current item; true when it was changed.
    bool openHostPropertiesDialog(qint32 hostIndex, const QString& itemText);
    // The find dialog; it stays loaded, keeping its option and texts, until the commands go.
    void openFind(HostListTarget& list);
    // "Edit Groups": true when OK stored the list.
    bool openEditGroups();
    // "Wake on Alarm" for the selected hosts, loaded from the current one. False when it cannot open.
    bool openTimerForHosts(const QList<qint32>& selectedHosts, qint32 currentHost);
    // "Set Timer" for the selected group-list entries; the group list is rebuilt afterwards.
    bool openTimerForGroups(const QStringList& selectedEntries);
    // "Settings...": true when OK stored the settings.
    bool openOptions();
    // The server inside the window, for the options' Web access page; null: no such page.
    void setWebAccess(WebAccess* webAccess) { m_webAccess = webAccess; }
    void openAbout();

private:
    // A dialog with the rules object it works on, dropped together when the dialog is unloaded.
    template <class Rules, class Dialog> struct Loaded
    {
        std::unique_ptr<Rules> rules;
        std::unique_ptr<Dialog> dialog;
        void unload()
        {
            dialog.reset();
            rules.reset();
        }
    };

    bool failSafe() const;
    // After a dialog closed: hidden with DoNotUnloadForms, else unloaded.
    template <class Rules, class Dialog> void close(Loaded<Rules, Dialog>& loaded);
    const HostPictures& pictures();
    HostPropertiesDialog& hostPropertiesDialog();
    // The timer dialog once `loadSettings` has filled its working copy; false when that found nothing.
    bool openTimer(const std::function<bool(WakeTimerEditor&)>& loadSettings);

    Context m_context;
    Environment m_env;
    std::unique_ptr<FindDialog> m_find;
    HostListTarget* m_findList = nullptr;
    std::unique_ptr<HostPictures> m_folderPictures;
    Loaded<HostProperties, HostPropertiesDialog> m_hostProperties;
    Loaded<GroupListEditor, GroupsDialog> m_groups;
    Loaded<WakeTimerEditor, WakeTimerDialog> m_timer;
    Loaded<ProgramOptions, ProgramOptionsDialog> m_options;
    std::unique_ptr<SitesOptions> m_sitesOptions;
    WebAccess* m_webAccess = nullptr;
};
