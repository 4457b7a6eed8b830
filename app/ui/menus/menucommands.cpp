#include "ui/menus/menucommands.h"

#include "core/groupmembership.h"
#include "core/listseam.h"
#include "persist/hostclipboard.h"
#include "persist/hostsfilesaveas.h"
#include "shell/appcontext.h"

MenuCommands::MenuCommands(AppContext& app, Hooks hooks) : m_app(app), m_hooks(std::move(hooks)) {}

QList<qint32> MenuCommands::selection() const
{
    return selectedRealHosts(m_app.inventory.hostTable,
                             m_hooks.selectedHosts ? m_hooks.selectedHosts() : QList<qint32>{});
}

QStringList MenuCommands::groupSelection() const
{
    return m_hooks.selectedGroupEntries ? m_hooks.selectedGroupEntries() : QStringList{};
}

QString MenuCommands::groupName(int index) const
{
    const GroupTable& groups = m_app.inventory.groupTable;
    return index >= 0 && index < groups.size() ? groups.at(index).groupName : QString();
}

void MenuCommands::save()
{
    HostInventory& inventory = m_app.inventory;
    if (!inventory.currentHostsFile.isEmpty())
        m_app.hostsFile().saveHostsList(inventory.currentHostsFile, inventory.hostTable,
                                        inventory.groupTable);
}

void MenuCommands::setGroupOfSelection(int index)
{
    m_app.log.debug(QStringLiteral("frmWake::mnuEditSetGroupItem_Click() Index = ") + QString::number(index));
    if (index < 0)
        return;
    const QString value = index == 0 ? QString() : groupName(index - 1);
    // A group that went away meanwhile would otherwise turn into "None".
    if (index > 0 && value.isEmpty())
        return;
    if (setGroup(m_app.inventory.hostTable, selection(), value) == 0)
        return;
    save();
    if (m_lists)
        m_lists->refreshHostList();
}

void MenuCommands::addSelectionToGroup(int index)
{
    m_app.log.debug(QStringLiteral("frmWake::mnuEditGroup_Click()"));
    const QString name = groupName(index);
    if (name.isEmpty())
        return;
    if (addToGroup(m_app.inventory.hostTable, selection(), name) == 0)
        return;
    save();
    // The host list shows the groups only in tooltips and overlays; the filter may drop or keep the host.
    if (m_lists)
        m_lists->refreshHostList();
}

void MenuCommands::deleteSelectedHosts()
{
    const QList<qint32> hosts = selection();
    if (!hosts.isEmpty())
        m_app.registry().deleteHost(hosts);
}

void MenuCommands::copySelectedHosts()
{
    const QList<qint32> hosts = selection();
    if (!hosts.isEmpty())
        copySelectedHostsToClipboard(m_app.services(), m_app.inventory.hostTable, hosts);
}

void MenuCommands::cutSelectedHosts()
{
    const QList<qint32> hosts = selection();
    if (hosts.isEmpty())
        return;
    copySelectedHostsToClipboard(m_app.services(), m_app.inventory.hostTable, hosts);
    m_app.registry().deleteHost(hosts);
}

void MenuCommands::pasteHosts()
{
    m_app.log.debug(QStringLiteral("frmWake::mnuEditPaste_Click()"));
    pasteValidHostsFromClipboard(m_app.services(), m_app.registry());
    save();
    if (m_lists)
        m_lists->refreshHostList();
}

void MenuCommands::saveAsMp()
{
    saveHostsFileAs(m_app.services(), m_app.hostsFile(), HostsFileFormat::Mp);
}

void MenuCommands::saveAsXml()
{
    saveHostsFileAs(m_app.services(), m_app.hostsFile(), HostsFileFormat::Xml);
}

void MenuCommands::disableTimersOfSelection()
{
    const QList<qint32> hosts = selection();
    if (!hosts.isEmpty())
        m_app.timerCommands().disableTimersOfSelection(hosts);
}

void MenuCommands::wakeSelection()
{
    const QList<qint32> hosts = selection();
    if (!hosts.isEmpty())
        m_app.wake().wakeSelectedHosts(hosts);
}

void MenuCommands::wakeSelectedGroups()
{
    const QStringList entries = groupSelection();
    if (!entries.isEmpty())
        m_app.wake().wakeSelectedGroups(entries);
}

void MenuCommands::disableTimersOfSelectedGroups()
{
    const QStringList entries = groupSelection();
    if (!entries.isEmpty())
        m_app.timerCommands().disableTimersOfSelectedGroups(entries);
}

void MenuCommands::exitProgram()
{
    if (m_hooks.requestExit)
        m_hooks.requestExit();
}
