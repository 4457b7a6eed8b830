#pragma once

#include "core/listseam.h"

class GroupListWidget;
class HostListController;
struct HostInventory;
struct Services;

// The window's side of ListSeam: what the registry and the loaders ask of the
// host and group lists.
class MainWindowLists : public ListSeam
{
public:
    MainWindowLists(Services& services, HostInventory& inventory, HostListController& hosts,
                    GroupListWidget& groups);

    void refreshHostList() override;
    void refreshGroupList(bool keepSelection) override;
    void clearHostSelection() override;
    QStringList groupEntries() const override;
    void selectGroupEntries(const QList<int>& rows) override;

private:
    Services& m_services;
    HostInventory& m_inventory;
    HostListController& m_hosts;
    GroupListWidget& m_groups;
};
