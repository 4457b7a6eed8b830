#include "shell/appcontext.h"

#include "core/consoleprompts.h"
#include "core/listseam.h"
#include "shell/neighbourmacs.h"
#include "sites/passwordfile.h"
#include "sites/sitemessages.h"

namespace {
const QString MacResolverProgId = QStringLiteral("DornquillMacResolver.cMacResolver");
const QString MacResolverCommand = QStringLiteral("DornquillMacResolver.GetManufacturer");
} // namespace

AppContext::AppContext(const PromptsFactory& makePrompts)
    : m_prompts(makePrompts ? makePrompts(log) : std::make_unique<ConsolePrompts>(log)),
      m_services{log, language, *m_prompts}, m_registry(inventory, m_services),
      m_hostsFile(m_services, m_registry, inventory),
      m_wake(m_services, inventory, m_packetSocket,
             [this] {
                 return WakeSettings{settings.zuvoDestinationPort, settings.eventBeforeWake,
                                     settings.runEventBeforeWake,  settings.eventAfterWake,
                                     settings.runEventAfterWake,   settings.wakeExtraDestinations};
             }),
      m_wakeTimer(m_services, inventory, m_wake, m_clock), m_timerCommands(m_services, inventory),
      m_instanceLock(m_services),
      m_plugins(m_services,
                [this]() -> std::unique_ptr<IFrameworkControl> {
                    return std::make_unique<PluginFramework>(log, m_secrets, pluginFolders);
                }),
      m_shutdown(m_services, inventory, settings, m_plugins), m_externalTools(m_services, inventory, tools),
      m_updateCheck(m_services, settings), m_status(m_services, inventory, settings)
{
    const auto saveTables = [this](const QString& path) {
        return m_hostsFile.saveHostsList(path, inventory.hostTable, inventory.groupTable);
    };
    m_registry.setHostsFileSaver(saveTables);
    m_hostsFile.setHooks(hostsFileHooks());
    m_wake.setSecureOnLookup([this](const QString& macAddress, std::function<void()> known) {
        return m_secureOn.passwordFor(macAddress, std::move(known));
    });
    m_wake.setWokenHook([this](const HostRecord& host, qint32 previousState) {
        m_webhooks.hostWoken(host, previousState);
        if (m_historyRecorder)
            m_historyRecorder->noteWake(host.hostName, m_wake.wakeOrigin());
    });
    QObject::connect(
        &m_status.display(), &StatusDisplay::hostStateChangeReported, &m_webhooks.sender(),
        [this](const HostRecord& host) { m_webhooks.hostStateChanged(host, host.previousState); });
    m_status.setHooks({[this] { return flags.exitRequested; },
                       [this](qint32 hostIndex) { return m_wake.resendWake(hostIndex); }, readNeighbourMacs,
                       readPresentNeighbourMacs,
                       [this] {
                           return flags.hostsFileReadOnly || inventory.currentHostsFile.isEmpty() ||
                                  m_hostsFile.saveHostsList(inventory.currentHostsFile, inventory.hostTable,
                                                            inventory.groupTable);
                       },
                       [this](const HostRecord& host) {
                           return !m_sites.isSiteHost(host);
                       }});
    // States from the relays reach the window, the tray and the state-change events like a probe's.
    QObject::connect(&m_sites, &SiteLink::hostStatesChanged, &m_sites, [this] {
        if (flags.startupComplete)
            m_status.refreshStatus(false);
    });
    m_wake.setRemoteWake([this](const HostRecord& host, quint16 port, QString* failure) {
        return m_sites.sendWake(host, port, failure);
    });
    setListSeam(nullptr);
    QObject::connect(&settingsNotifier, &SettingsNotifier::changed, &settingsNotifier,
                     [this](const QStringList& keys) {
                         // A stopped cycle takes the interval from the setting when it starts.
                         if (keys.contains(QLatin1String("RefreshTime")) && m_status.statusTimerEnabled())
                             m_status.setRefreshInterval(settings.refreshTime);
                         // Switched on without sites, the program connects to the broker for it alone.
                         if (keys.contains(QLatin1String("HomeAssistantDiscovery")) &&
                             m_sitesRole == SitesRole::Resident &&
                             m_homeAssistant.isEnabled() != settings.homeAssistantDiscovery)
                             restartSites();
                     });
    // A button pressed in Home Assistant wakes like the list's wake command: a host of a site
    // through its relay, any other here.
    m_homeAssistant.setWakeRequest([this](qint32 hostIndex) {
        const WakeEngine::Origin by(m_wake, QStringLiteral("home-assistant"));
        m_wake.wakeHost(hostIndex, true);
    });
    // A host of a site is there for Home Assistant only while its relay is.
    m_homeAssistant.setRelayTopicOf([this](const HostRecord& host) {
        return m_sites.isSiteHost(host) ? SiteMessages::relayTopic(m_sites.siteOf(host)) : QString();
    });
    QObject::connect(&m_status, &StatusMonitor::statusRefreshed, &m_homeAssistant, [this] {
        // An edited host may have moved into or out of a site.
        m_sites.followTable();
        m_homeAssistant.refresh();
    });
}

// The group refresh keeps the raw pointer, so the lists must stay alive until another call
// replaces them, with nullptr if need be. nullptr leaves that hook an empty function.
void AppContext::setListSeam(ListSeam* lists)
{
    m_registry.setListSeam(lists);
    const auto saveTables = [this](const QString& path) {
        return m_hostsFile.saveHostsList(path, inventory.hostTable, inventory.groupTable);
    };
    std::function<void()> refreshGroups;
    if (lists)
        refreshGroups = [lists] {
            lists->refreshGroupList(true);
        };
    m_timerCommands.setHooks(
        {saveTables, [this](bool noNotification) { m_status.refreshStatus(noNotification); }, refreshGroups});
}

AppContext::~AppContext() = default;

bool AppContext::startPlugins()
{
    const bool active = m_plugins.startPluginFramework();
    // The lookup needs both a running framework and the installed resolver. The return value tells
    // only of the framework, so true does not promise manufacturers.
    if (active && m_plugins.isPluginInstalled(MacResolverProgId)) {
        m_registry.setManufacturerLookup(
            [this](const QString& mac) { return m_plugins.runTextCommand(MacResolverCommand, mac); });
    }
    return active;
}

bool AppContext::startSites(SitesRole role)
{
    m_sitesRole = role;
    const bool discovery = role == SitesRole::Resident && settings.homeAssistantDiscovery;
    // The configs are cleared while the connection that published them is still there.
    if (!discovery)
        m_homeAssistant.setEnabled(false);
    SiteLink::Config config;
    QStringList errors;
    config.map = SiteMap::parse(settings.sites, &errors);
    for (const QString& error : std::as_const(errors))
        log.warning(QStringLiteral("Sites: ") + error);
    config.brokerUrl = settings.sitesBroker;
    config.userName = settings.sitesBrokerUser;
    config.caFile = settings.sitesBrokerCaFile;
    config.wakeTimeoutSeconds = std::max(settings.zuvoTimeout, 1);
    if (role == SitesRole::Resident)
        config.statusTopic = m_homeAssistant.topics().availability;
    config.connectWithoutSites = discovery;
    if (config.brokerUrl.trimmed().isEmpty()) {
        m_homeAssistant.setEnabled(false);
        m_sites.stop();
        if (!config.map.isEmpty())
            log.warning(QStringLiteral("Sites: there are sites but no broker; their hosts are woken here"));
        if (discovery)
            log.warning(QStringLiteral("Home Assistant: there is no broker (Options, Sites)"));
        return config.map.isEmpty() && !discovery;
    }
    if (config.map.isEmpty() && !discovery) {
        m_sites.stop();
        return true;
    }
    if (!settings.sitesPasswordFile.isEmpty()) {
        QString error;
        const std::optional<QByteArray> password = readPasswordFile(settings.sitesPasswordFile, &error);
        if (!password) {
            log.error(QStringLiteral("Sites: ") + error);
            m_homeAssistant.setEnabled(false);
            m_sites.refuse(config.map, error);
            return false;
        }
        config.password = *password;
    } else if (!config.userName.isEmpty() || config.brokerUrl.contains(QLatin1Char('@'))) {
        const SecretStore::Result secret = m_secrets.readSecret(sitesPasswordKey());
        if (secret.status == SecretStore::Status::Ok)
            config.password = secret.secret.toUtf8();
        else if (secret.status != SecretStore::Status::NotFound)
            log.warning(QStringLiteral("Sites: the broker password cannot be read from the secret store (%1)")
                            .arg(secret.error));
    }
    const bool started = m_sites.start(config);
    m_homeAssistant.setEnabled(discovery && started);
    return started;
}

void AppContext::stopPlugins()
{
    // Removed before the framework stops, so the registry cannot send a command to a stopped
    // framework.
    m_registry.setManufacturerLookup({});
    m_plugins.stopPluginFramework();
}

HostsFile::Hooks AppContext::hostsFileHooks()
{
    HostsFile::Hooks hooks;
    hooks.pauseStatusCycle = [this] {
        m_status.pauseForLoad();
    };
    // The site link and discovery are refreshed before the status cycle resumes.
    hooks.resumeStatusCycle = [this] {
        m_sites.refreshAll();
        m_homeAssistant.refresh();
        m_status.resumeAfterLoad();
    };
    return hooks;
}

bool AppContext::openHistory()
{
    if (m_historyRecorder)
        return true;
    const QString path = settings.historyFile.isEmpty() ? HistoryStore::defaultPath() : settings.historyFile;
    HistoryStore::Options options;
    options.retentionDays = settings.historyRetentionDays > 0 ? settings.historyRetentionDays : 400;
    QString error;
    if (!m_historyStore.open(path, options, &error)) {
        log.error(QStringLiteral("History: ") + error);
        return false;
    }
    m_historyRecorder = std::make_unique<HistoryRecorder>(m_historyStore, inventory);
    HistoryRecorder* recorder = m_historyRecorder.get();
    QObject::connect(&m_status, &StatusMonitor::probePassApplied, recorder, &HistoryRecorder::check);
    QObject::connect(&m_status, &StatusMonitor::statusRefreshed, recorder, &HistoryRecorder::check);
    QObject::connect(&m_sites, &SiteLink::hostStatesChanged, recorder, &HistoryRecorder::check);
    recorder->check();
    return true;
}

void AppContext::startWakeOnDemand()
{
    m_onDemand.stop();
    if (settings.wakeOnDemand)
        m_onDemand.start(settings.wakeOnDemandIgnore, settings.wakeOnDemandProxy);
    // Their state text changes with the watch: the next display pass redraws them.
    for (qint32 i = 0; i < inventory.hostCount; ++i) {
        if (inventory.hostTable.at(i).wakeOnDemand) {
            HostRecord host = inventory.hostTable.at(i);
            host.needsRedraw = true;
            inventory.hostTable.store(i, host);
        }
    }
}
