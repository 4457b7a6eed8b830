#pragma once

#include "core/hostinventory.h"

#include <QList>
#include <QString>

#include <functional>

class ListSeam;
struct Services;

// Adds, finds, removes and clears hosts and groups of a HostInventory,
// keeping the invariants of the tables.
class HostRegistry
{
public:
    // Manufacturer of a network card by its MAC address; set only while the
    // plug-in framework runs with the MAC resolver installed.
    using ManufacturerLookup = std::function<QString(const QString& mac)>;
    // Saves both tables to the given hosts file.
    using HostsFileSaver = std::function<bool(const QString& path)>;

    HostRegistry(HostInventory& inventory, Services& services);

    void setManufacturerLookup(ManufacturerLookup lookup) { m_manufacturerLookup = std::move(lookup); }
    const ManufacturerLookup& manufacturerLookup() const { return m_manufacturerLookup; }
    void setHostsFileSaver(HostsFileSaver saver) { m_saveHostsFile = std::move(saver); }
    void setListSeam(ListSeam* seam) { m_lists = seam; }

    void addHost(HostRecord& host, bool overwrite);
    // How many hosts addHost has replaced by a later one with the same MAC address so far.
    qint64 replacedHosts() const { return m_replacedHosts; }
    bool removeHost(qint32 hostIndex);
    // Removes the hosts of the selected list items (their host indexes, in
    // any order, repeats allowed), saves the tables and rebuilds the list.
    void deleteHost(const QList<qint32>& selectedHostIndexes);
    void clearHostList();
    void clearGroupList();
    qint32 findHostByMac(const QString& mac);
    void unselectHosts();
    void reselectLastActiveGroups();

    HostInventory& inventory() { return m_inventory; }

private:
    HostInventory& m_inventory;
    Services& m_services;
    ManufacturerLookup m_manufacturerLookup;
    qint64 m_replacedHosts = 0;
    HostsFileSaver m_saveHostsFile;
    ListSeam* m_lists = nullptr;
};

// Host index carried in a host list item's key ("HOST" + index); -1 when the key holds none.
qint32 hostIndexFromItemKey(const QString& key);
