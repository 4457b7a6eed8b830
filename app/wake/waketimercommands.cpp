#include "wake/waketimercommands.h"

#include "core/errorreport.h"
#include "core/hostinventory.h"
#include "core/logwriter.h"
#include "core/services.h"
#include "core/zuvoerror.h"
#include "lang/language.h"

WakeTimerCommands::WakeTimerCommands(Services& services, HostInventory& inventory)
    : m_services(services), m_inventory(inventory)
{}

void WakeTimerCommands::saveHostsFile()
{
    if (m_hooks.saveHostsFile)
        m_hooks.saveHostsFile(m_inventory.CurrentHostsFile);
}

void WakeTimerCommands::mnuEditGroupWakeDisable_Click(const QList<qint32>& selectedHosts)
{
    m_services.log.debug(QStringLiteral("frmWake::mnuEditGroupWakeDisable_Click()"));
    try {
        const QString text = m_services.lang.fGetText(31, QStringLiteral("Timer disabled for: "));
        for (const qint32 index : selectedHosts) {
            if (index < 0 || index > m_inventory.HostTable.upperBound())
                throw ZuvoError(9, QStringLiteral("Quorvel"), QStringLiteral("Subscript out of range"));
            HostRecord host = m_inventory.HostTable.at(index);
            host.WakeOnAlarm = false;
            host.NeedsRedraw = true;
            m_inventory.HostTable.store(index, host);
            m_services.log.info(text + host.HostName);
        }
        saveHostsFile();
        if (m_hooks.refreshStatus)
            m_hooks.refreshStatus(false);
    } catch (...) {
        ShowErrorReport(m_services, QStringLiteral("mnuEditGroupWakeDisable.Click()@0"),
                        std::current_exception());
    }
}

void WakeTimerCommands::mnuPopGroupDisableTimer_Click(const QStringList& selectedEntries)
{
    m_services.log.debug(QStringLiteral("frmWake::mnuPopGroupDisableTimer_Click()"));
    const QString text = m_services.lang.fGetText(31, QStringLiteral("Timer disabled: "));
    for (const QString& entry : selectedEntries) {
        for (GroupRecord& group : m_inventory.GroupTable) {
            if (group.GroupName.isEmpty() || group.GroupName != entry)
                continue;
            group.WakeOnAlarm = false;
            m_services.log.info(text + group.GroupName);
            break;
        }
    }
    saveHostsFile();
    if (m_hooks.refreshGroupList)
        m_hooks.refreshGroupList();
}
