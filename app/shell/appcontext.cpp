#include "shell/appcontext.h"

#include "core/consoleprompts.h"
#include "core/listseam.h"
#include "shell/neighbourmacs.h"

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
                                     settings.runEventBeforeWake, settings.eventAfterWake,
                                     settings.runEventAfterWake};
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
    m_wake.setSecureOnLookup(
        [this](const QString& macAddress) { return m_secureOn.passwordFor(macAddress); });
    m_wake.setWokenHook(
        [this](const HostRecord& host, qint32 previousState) { m_webhooks.hostWoken(host, previousState); });
    QObject::connect(
        &m_status.display(), &StatusDisplay::hostStateChangeReported, &m_webhooks.sender(),
        [this](const HostRecord& host) { m_webhooks.hostStateChanged(host, host.previousState); });
    m_status.setHooks({[this] { return flags.exitRequested; },
                       [this](qint32 hostIndex) { return m_wake.resendWake(hostIndex); }, readNeighbourMacs});
    setListSeam(nullptr);
}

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
    if (active && m_plugins.isPluginInstalled(MacResolverProgId)) {
        m_registry.setManufacturerLookup(
            [this](const QString& mac) { return m_plugins.runTextCommand(MacResolverCommand, mac); });
    }
    return active;
}

void AppContext::stopPlugins()
{
    m_registry.setManufacturerLookup({});
    m_plugins.stopPluginFramework();
}

HostsFile::Hooks AppContext::hostsFileHooks()
{
    HostsFile::Hooks hooks;
    hooks.pauseStatusCycle = [this] {
        m_status.pauseForLoad();
    };
    hooks.resumeStatusCycle = [this] {
        m_status.resumeAfterLoad();
    };
    return hooks;
}
