#pragma once

#include "core/externaltools.h"
#include "core/hostinventory.h"
#include "core/hostregistry.h"
#include "core/logwriter.h"
#include "core/services.h"
#include "core/userprompts.h"
#include "fileformats/hostsfile.h"
#include "history/historyrecorder.h"
#include "history/historystore.h"
#include "homeassistant/homeassistantdiscovery.h"
#include "lang/language.h"
#include "notify/webhooks.h"
#include "ondemand/wakeondemand.h"
#include "pluginhost/externaltoolrunner.h"
#include "pluginhost/keychainsecretstore.h"
#include "pluginhost/pluginframework.h"
#include "pluginhost/pluginhost.h"
#include "pluginhost/secureonpasswords.h"
#include "pluginhost/shutdowndispatch.h"
#include "settings/appsettings.h"
#include "settings/settingsnotifier.h"
#include "shell/appflags.h"
#include "shell/instancelock.h"
#include "shell/updatecheck.h"
#include "sites/sitelink.h"
#include "status/statusmonitor.h"
#include "wake/packetsocket.h"
#include "wake/wakeclock.h"
#include "wake/wakeengine.h"
#include "wake/waketimer.h"
#include "wake/waketimercommands.h"

#include <functional>
#include <memory>

// Everything the program keeps for its whole run, owned in one place and
// handed down by reference. The prompts seam is chosen by the creator:
// widgets with a display, the console without one, a recorder in tests.
class AppContext
{
public:
    using PromptsFactory = std::function<std::unique_ptr<UserPrompts>(LogWriter&)>;

    // Without a factory the console prompts are used. Needs a running
    // QCoreApplication (timers and sockets).
    explicit AppContext(const PromptsFactory& makePrompts = {});
    ~AppContext();

    Language language;
    LogWriter log{language};
    HostInventory inventory;
    AppSettings settings;
    // Writers of `settings` announce through it; a running status cycle follows RefreshTime.
    SettingsNotifier settingsNotifier{settings};
    ExternalToolTable tools;
    AppFlags flags;
    // Where the plug-in framework looks for plug-ins, in order.
    QStringList pluginFolders = PluginFramework::standardFolders();

    Services& services() { return m_services; }
    HostRegistry& registry() { return m_registry; }
    UserPrompts& prompts() { return *m_prompts; }
    HostsFile& hostsFile() { return m_hostsFile; }
    // The status cycle's part of loading a hosts file; the window adds its own.
    HostsFile::Hooks hostsFileHooks();
    // The window's host and group lists, for the registry and the group timer commands.
    void setListSeam(ListSeam* lists);
    PacketSocket& packetSocket() { return m_packetSocket; }
    WakeEngine& wake() { return m_wake; }
    WakeTimer& wakeTimer() { return m_wakeTimer; }
    WakeTimerCommands& timerCommands() { return m_timerCommands; }
    StatusMonitor& status() { return m_status; }
    InstanceLock& instanceLock() { return m_instanceLock; }
    SecretStore& secrets() { return m_secrets; }
    SecureOnPasswords& secureOn() { return m_secureOn; }
    Webhooks& webhooks() { return m_webhooks; }
    PluginHost& plugins() { return m_plugins; }
    ShutdownDispatch& shutdown() { return m_shutdown; }
    ExternalToolRunner& externalTools() { return m_externalTools; }
    // Starts the plug-in framework; with the MAC resolver loaded, added hosts get their manufacturer.
    bool startPlugins();
    // At exit: the framework stops and the registry no longer asks it.
    void stopPlugins();
    UpdateCheck& updateCheck() { return m_updateCheck; }
    SiteLink& sites() { return m_sites; }
    // A run that ends after its command (Brief) or one that stays (Resident: the window, --serve),
    // which alone speaks for the program at the broker: its status topic and Home Assistant's
    // discovery, which names that topic as every entity's availability.
    enum class SitesRole
    {
        Brief,
        Resident,
    };
    // Connects to the broker of the Sites settings, with the password from the password file or the
    // secret store; nothing happens without sites, unless a resident run has Home Assistant's
    // discovery switched on. False, logged, when the settings are unusable.
    bool startSites(SitesRole role);
    // Again with the settings as they are now, in the role of the last start.
    bool restartSites() { return startSites(m_sitesRole); }
    HomeAssistantDiscovery& homeAssistant() { return m_homeAssistant; }
    // The long-running runs (the window, --serve) keep the history: opens the file of the
    // settings and follows the states and wakes from then on. False, logged, when the file is
    // unusable; the run goes on without a history then.
    bool openHistory();
    // Null until openHistory succeeded.
    HistoryRecorder* history() { return m_historyRecorder.get(); }
    HistoryStore& historyStore() { return m_historyStore; }
    // Watches for demands when the settings ask for it (WakeOnDemand=1), else stops watching; a
    // watch that cannot start (no CAP_NET_RAW) is one log line and leaves the feature off.
    void startWakeOnDemand();
    WakeOnDemand& wakeOnDemand() { return m_onDemand; }
    // The secret store's key of the broker password.
    static QString sitesPasswordKey() { return QStringLiteral("Quorvel/SitesBroker"); }

private:
    std::unique_ptr<UserPrompts> m_prompts;
    Services m_services;
    HostRegistry m_registry;
    HostsFile m_hostsFile;
    PacketSocket m_packetSocket;
    WakeEngine m_wake;
    SystemWakeClock m_clock;
    WakeTimer m_wakeTimer;
    WakeTimerCommands m_timerCommands;
    InstanceLock m_instanceLock;
    KeychainSecretStore m_secrets;
    SecureOnPasswords m_secureOn{m_secrets, log};
    Webhooks m_webhooks{log, settings, m_secrets};
    PluginHost m_plugins;
    ShutdownDispatch m_shutdown;
    ExternalToolRunner m_externalTools;
    UpdateCheck m_updateCheck;
    SiteLink m_sites{inventory, log};
    HomeAssistantDiscovery m_homeAssistant{m_sites.client(), inventory, log};
    SitesRole m_sitesRole = SitesRole::Brief;
    HistoryStore m_historyStore;
    std::unique_ptr<HistoryRecorder> m_historyRecorder;
    WakeOnDemand m_onDemand{m_services, inventory, [this](qint32 hostIndex) {
                                const WakeEngine::Origin by(m_wake, QStringLiteral("demand"));
                                return m_wake.wakeHost(hostIndex, true);
                            }};
    // Last: its destructor waits for a running probe pass, which reads the tables above.
    StatusMonitor m_status;
};
