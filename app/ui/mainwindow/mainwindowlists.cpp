/*
 * Forwards list requests made through ListSeam to the host list controller and the group list, so
 * the callers need not know the window. Only refreshing the groups does more than forward.
 */
#include "ui/mainwindow/mainwindowlists.h"

#include "core/hostinventory.h"
#include "core/logwriter.h"
#include "core/services.h"
#include "lang/language.h"
#include "ui/grouplist/grouplistwidget.h"
#include "ui/hostlist/hostlistcontroller.h"

MainWindowLists::MainWindowLists(Services& services, HostInventory& inventory, HostListController& hosts,
                                 GroupListWidget& groups)
    : m_services(services), m_inventory(inventory), m_hosts(hosts), m_groups(groups)
{}

void MainWindowLists::refreshHostList()
{
    m_hosts.refreshHostList();
}

void MainWindowLists::refreshGroupList(bool keepSelection)
{
    m_services.log.debug(QStringLiteral("modMain::RefreshGroupList"));
    // The rows are rebuilt from the group table on each call and the "All" caption is looked up
    // again, so a refresh also picks up a changed language.
    m_groups.setRows(buildGroupRows(m_inventory.groupTable,
                                    m_services.lang.text(TextId::AllGroups, QStringLiteral("All"))),
                     keepSelection);
}

void MainWindowLists::clearHostSelection()
{
    m_hosts.clearSelection();
}

QStringList MainWindowLists::groupEntries() const
{
    return m_groups.entries();
}

void MainWindowLists::selectGroupEntries(const QList<int>& rows)
{
    m_groups.selectRows(rows);
}
