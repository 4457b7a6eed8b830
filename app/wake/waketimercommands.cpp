/*
 * Switches timers off by clearing wakeOnAlarm in the inventory's tables, for hosts picked by index
 * or groups picked by name. The enabled days and times are left alone, and WakeTimer skips an
 * entry from its next check on because it reads the same flag. Each command changes the tables
 * first, then saves once and refreshes the display.
 */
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
        m_hooks.saveHostsFile(m_inventory.currentHostsFile);
}

void WakeTimerCommands::disableTimersOfSelection(const QList<qint32>& selectedHosts)
{
    m_services.log.debug(QStringLiteral("frmWake::mnuEditGroupWakeDisable_Click()"));
    try {
        const QString text =
            m_services.lang.text(TextId::TimerDisabledFor, QStringLiteral("Timer disabled for: "));
        for (const qint32 index : selectedHosts) {
            // A bad index ends the whole command: hosts before it keep their cleared flag in
            // memory, but saving and refreshing are skipped and the error report appears.
            if (index < 0 || index > m_inventory.hostTable.upperBound())
                throw ZuvoError(9, QStringLiteral("Quorvel"), QStringLiteral("Subscript out of range"));
            HostRecord host = m_inventory.hostTable.at(index);
            host.wakeOnAlarm = false;
            host.needsRedraw = true;
            m_inventory.hostTable.store(index, host);
            m_services.log.info(text + host.hostName);
        }
        saveHostsFile();
        if (m_hooks.refreshStatus)
            m_hooks.refreshStatus(false);
    } catch (...) {
        showErrorReport(m_services, QStringLiteral("mnuEditGroupWakeDisable.Click()@0"),
                        std::current_exception());
    }
}

void WakeTimerCommands::disableTimersOfSelectedGroups(const QStringList& selectedEntries)
{
    m_services.log.debug(QStringLiteral("frmWake::mnuPopGroupDisableTimer_Click()"));
    const QString text = m_services.lang.text(TextId::TimerDisabledFor, QStringLiteral("Timer disabled: "));
    for (const QString& entry : selectedEntries) {
        for (GroupRecord& group : m_inventory.groupTable) {
            // Spare slots have an empty name, so an empty entry must not match them. Names are
            // compared exactly, including case, and only the first group of that name is changed.
            if (group.groupName.isEmpty() || group.groupName != entry)
                continue;
            group.wakeOnAlarm = false;
            m_services.log.info(text + group.groupName);
            break;
        }
    }
    saveHostsFile();
    if (m_hooks.refreshGroupList)
        m_hooks.refreshGroupList();
}
