#include "ui/menus/menucommands.h"

#include "core/groupmembership.h"
#include "core/hostinventory.h"
#include "core/hostregistry.h"
#include "core/listseam.h"
#include "core/logwriter.h"
#include "core/services.h"
#include "fileformats/hostclipboard.h"
#include "fileformats/hostsfile.h"
#include "ui/menus/hostsfilesaveas.h"
#include "wake/wakeengine.h"
#include "wake/waketimercommands.h"

#include <algorithm>

MenuCommands::MenuCommands(Context context, Hooks hooks)
    : m_context(context), m_hooks(std::move(hooks)), m_undo(context.inventory)
{}

// Asks the hook anew on each call and filters its indexes through selectedRealHosts(); an unset
// hook counts as an empty selection.
QList<qint32> MenuCommands::selection() const
{
    return selectedRealHosts(m_context.inventory.hostTable,
                             m_hooks.selectedHosts ? m_hooks.selectedHosts() : QList<qint32>{});
}

QStringList MenuCommands::groupSelection() const
{
    return m_hooks.selectedGroupEntries ? m_hooks.selectedGroupEntries() : QStringList{};
}

// An index outside the table, such as 3 with three groups, gives a null string, which the callers
// treat as no such group.
QString MenuCommands::groupName(int index) const
{
    const GroupTable& groups = m_context.inventory.groupTable;
    return index >= 0 && index < groups.size() ? groups.at(index).groupName : QString();
}

void MenuCommands::save()
{
    // Without a current hosts file nothing is written, and the change stays in memory only.
    HostInventory& inventory = m_context.inventory;
    if (!inventory.currentHostsFile.isEmpty())
        m_context.hostsFile.saveHostsList(inventory.currentHostsFile, inventory.hostTable,
                                          inventory.groupTable);
}

void MenuCommands::setGroupOfSelection(int index)
{
    const HostsUndo::Step step(m_undo);
    m_context.services.log.debug(QStringLiteral("frmWake::mnuEditSetGroupItem_Click() Index = ") +
                                 QString::number(index));
    if (index < 0)
        return;
    const QString value = index == 0 ? QString() : groupName(index - 1);
    // A group that went away meanwhile would otherwise turn into "None".
    if (index > 0 && value.isEmpty())
        return;
    if (setGroup(m_context.inventory.hostTable, selection(), value) == 0)
        return;
    save();
    if (m_lists)
        m_lists->refreshHostList();
}

void MenuCommands::moveHostsToGroup(const QList<qint32>& hosts, const QString& groupName)
{
    m_context.services.log.debug(QStringLiteral("frmWake::lstGroups_Drop() Group = ") + groupName);
    const GroupTable& groups = m_context.inventory.groupTable;
    // Only a group of the table: a name that went meanwhile would become a group of its own.
    if (groupName.isEmpty() || std::none_of(groups.begin(), groups.end(), [&groupName](const GroupRecord& g) {
            return g.groupName == groupName;
        }))
        return;
    const HostsUndo::Step step(m_undo);
    if (setGroup(m_context.inventory.hostTable, selectedRealHosts(m_context.inventory.hostTable, hosts),
                 groupName) == 0)
        return;
    save();
    if (m_lists)
        m_lists->refreshHostList();
}

void MenuCommands::addSelectionToGroup(int index)
{
    const HostsUndo::Step step(m_undo);
    m_context.services.log.debug(QStringLiteral("frmWake::mnuEditGroup_Click()"));
    const QString name = groupName(index);
    if (name.isEmpty())
        return;
    if (addToGroup(m_context.inventory.hostTable, selection(), name) == 0)
        return;
    save();
    // The host list shows the groups only in tooltips and overlays; the filter may drop or keep the host.
    if (m_lists)
        m_lists->refreshHostList();
}

void MenuCommands::deleteSelectedHosts()
{
    const HostsUndo::Step step(m_undo);
    const QList<qint32> hosts = selection();
    if (!hosts.isEmpty())
        m_context.registry.deleteHost(hosts);
}

void MenuCommands::copySelectedHosts()
{
    const QList<qint32> hosts = selection();
    if (!hosts.isEmpty())
        copySelectedHostsToClipboard(m_context.services, m_context.inventory.hostTable, hosts);
}

void MenuCommands::cutSelectedHosts()
{
    const HostsUndo::Step step(m_undo);
    const QList<qint32> hosts = selection();
    if (hosts.isEmpty())
        return;
    copySelectedHostsToClipboard(m_context.services, m_context.inventory.hostTable, hosts);
    m_context.registry.deleteHost(hosts);
}

void MenuCommands::pasteHosts()
{
    const HostsUndo::Step step(m_undo);
    m_context.services.log.debug(QStringLiteral("frmWake::mnuEditPaste_Click()"));
    pasteValidHostsFromClipboard(m_context.services, m_context.registry);
    save();
    if (m_lists)
        m_lists->refreshHostList();
}

void MenuCommands::saveAsMp()
{
    saveHostsFileAs(m_context.services, m_context.hostsFile, HostsFileFormat::Mp);
}

void MenuCommands::saveAsXml()
{
    saveHostsFileAs(m_context.services, m_context.hostsFile, HostsFileFormat::Xml);
}

void MenuCommands::undoLastChange()
{
    if (!m_undo.undo())
        return;
    save();
    if (m_lists) {
        m_lists->refreshGroupList(true);
        m_lists->refreshHostList();
    }
}

void MenuCommands::disableTimersOfSelection()
{
    const HostsUndo::Step step(m_undo);
    const QList<qint32> hosts = selection();
    if (!hosts.isEmpty())
        m_context.timerCommands.disableTimersOfSelection(hosts);
}

void MenuCommands::wakeSelection()
{
    const QList<qint32> hosts = selection();
    if (!hosts.isEmpty())
        m_context.wake.wakeSelectedHosts(hosts);
}

void MenuCommands::wakeSelectedGroups()
{
    const QStringList entries = groupSelection();
    if (!entries.isEmpty())
        m_context.wake.wakeSelectedGroups(entries);
}

void MenuCommands::disableTimersOfSelectedGroups()
{
    const HostsUndo::Step step(m_undo);
    const QStringList entries = groupSelection();
    if (!entries.isEmpty())
        m_context.timerCommands.disableTimersOfSelectedGroups(entries);
}

void MenuCommands::exitProgram()
{
    if (m_hooks.requestExit)
        m_hooks.requestExit();
}
