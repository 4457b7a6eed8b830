#include "shell/appcontext.h"

#include "core/consoleprompts.h"

AppContext::AppContext(const PromptsFactory& makePrompts)
    : m_prompts(makePrompts ? makePrompts(log) : std::make_unique<ConsolePrompts>(log)),
      m_services{log, language, *m_prompts}, m_registry(inventory, m_services),
      m_hostsFile(m_services, m_registry, inventory),
      m_wake(m_services, inventory, m_packetSocket,
             [this] {
                 return WakeSettings{settings.ZuvoDestinationPort, settings.EvtBeforeWake,
                                     settings.bEvtBeforeWake, settings.EvtAfterWake, settings.bEvtAfterWake};
             }),
      m_wakeTimer(m_services, inventory, m_wake, m_clock), m_timerCommands(m_services, inventory),
      m_instanceLock(m_services), m_shutdown(std::make_unique<NoShutdownPlugin>(m_services, inventory)),
      m_updateCheck(m_services, settings), m_status(m_services, inventory, settings)
{
    const auto saveTables = [this](const QString& path) {
        return m_hostsFile.SaveHostsList(path, inventory.HostTable, inventory.GroupTable);
    };
    m_registry.setHostsFileSaver(saveTables);
    m_hostsFile.setHooks(hostsFileHooks());
    m_status.setHooks({[this] {
        return flags.ExitRequested;
    }});
    m_timerCommands.setHooks(
        {saveTables, [this](bool noNotification) { m_status.RefreshStatus(noNotification); }, {}});
}

AppContext::~AppContext() = default;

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
