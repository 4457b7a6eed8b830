#include "ui/menus/menucommands.h"

#include "core/groupmembership.h"
#include "core/listseam.h"
#include "persist/hostclipboard.h"
#include "persist/hostsfilesaveas.h"
#include "shell/appcontext.h"

MenuCommands::MenuCommands(AppContext& app, Hooks hooks) : m_app(app), m_hooks(std::move(hooks)) {}

QList<qint32> MenuCommands::selection() const
{
    return selectedRealHosts(m_app.inventory.HostTable,
                             m_hooks.selectedHosts ? m_hooks.selectedHosts() : QList<qint32>{});
}

QStringList MenuCommands::groupSelection() const
{
    return m_hooks.selectedGroupEntries ? m_hooks.selectedGroupEntries() : QStringList{};
}

QString MenuCommands::groupName(int index) const
{
    const GroupTable& groups = m_app.inventory.GroupTable;
    return index >= 0 && index < groups.size() ? groups.at(index).GroupName : QString();
}

void MenuCommands::save()
{
    HostInventory& inventory = m_app.inventory;
    if (!inventory.CurrentHostsFile.isEmpty())
        m_app.hostsFile().SaveHostsList(inventory.CurrentHostsFile, inventory.HostTable,
                                        inventory.GroupTable);
}

void MenuCommands::mnuEditSetGroupItem_Click(int index)
{
    m_app.log.debug(QStringLiteral("frmWake::mnuEditSetGroupItem_Click() Index = ") + QString::number(index));
    if (index < 0)
        return;
    const QString value = index == 0 ? QString() : groupName(index - 1);
    // A group that went away meanwhile would otherwise turn into "None".
    if (index > 0 && value.isEmpty())
        return;
    if (setGroup(m_app.inventory.HostTable, selection(), value) == 0)
        return;
    save();
    if (m_lists)
        m_lists->RefreshHostList();
}

void MenuCommands::mnuEditGroup_Click(int index)
{
    m_app.log.debug(QStringLiteral("frmWake::mnuEditGroup_Click()"));
    const QString name = groupName(index);
    if (name.isEmpty())
        return;
    if (addToGroup(m_app.inventory.HostTable, selection(), name) == 0)
        return;
    save();
    // The host list shows the groups only in tooltips and overlays; the filter may drop or keep the host.
    if (m_lists)
        m_lists->RefreshHostList();
}

void MenuCommands::mnuEditDel_Click()
{
    const QList<qint32> hosts = selection();
    if (!hosts.isEmpty())
        m_app.registry().DeleteHost(hosts);
}

void MenuCommands::mnuEditCopy_Click()
{
    const QList<qint32> hosts = selection();
    if (!hosts.isEmpty())
        fCopySelectedHostsToClipboard(m_app.services(), m_app.inventory.HostTable, hosts);
}

void MenuCommands::mnuEditCut_Click()
{
    const QList<qint32> hosts = selection();
    if (hosts.isEmpty())
        return;
    fCopySelectedHostsToClipboard(m_app.services(), m_app.inventory.HostTable, hosts);
    m_app.registry().DeleteHost(hosts);
}

void MenuCommands::mnuEditPaste_Click()
{
    m_app.log.debug(QStringLiteral("frmWake::mnuEditPaste_Click()"));
    fPasteValidHostsFromClipboard(m_app.services(), m_app.registry());
    save();
    if (m_lists)
        m_lists->RefreshHostList();
}

void MenuCommands::mnuFileSaveMP_Click()
{
    SaveHostsFileAs(m_app.services(), m_app.hostsFile(), HostsFileFormat::Mp);
}

void MenuCommands::mnuFileSaveXML_Click()
{
    SaveHostsFileAs(m_app.services(), m_app.hostsFile(), HostsFileFormat::Xml);
}

void MenuCommands::mnuEditGroupWakeDisable_Click()
{
    const QList<qint32> hosts = selection();
    if (!hosts.isEmpty())
        m_app.timerCommands().mnuEditGroupWakeDisable_Click(hosts);
}

void MenuCommands::mnuEditWake_Click()
{
    const QList<qint32> hosts = selection();
    if (!hosts.isEmpty())
        m_app.wake().fWakeSelectedHosts(hosts);
}

void MenuCommands::mnuPopGroupWake_Click()
{
    const QStringList entries = groupSelection();
    if (!entries.isEmpty())
        m_app.wake().mnuPopGroupWake_Click(entries);
}

void MenuCommands::mnuPopGroupDisableTimer_Click()
{
    const QStringList entries = groupSelection();
    if (!entries.isEmpty())
        m_app.timerCommands().mnuPopGroupDisableTimer_Click(entries);
}

void MenuCommands::mnuFileExit_Click()
{
    if (m_hooks.requestExit)
        m_hooks.requestExit();
}
