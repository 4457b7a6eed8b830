#pragma once

#include "core/records.h"

#include <QList>
#include <QStringList>

#include <functional>

struct HostInventory;
struct Services;

// The rules of the groups dialog (frmGroups): the list of group names with
// add, remove and rename (a renamed row moves to the end), and OK writing the
// group table anew. Each row remembers the group it came from, so that OK
// keeps every group's timer and comment, also across a rename.
class GroupListEditor
{
public:
    struct Hooks
    {
        // Saves both tables to the given hosts file.
        std::function<bool(const QString& path)> saveHostsFile;
        std::function<void(bool keepSelection)> refreshGroupList;
    };

    GroupListEditor(Services& services, HostInventory& inventory);
    void setHooks(Hooks hooks) { m_hooks = std::move(hooks); }

    // fillGroupList: every named group, in table order.
    void load();
    QStringList names() const;
    qsizetype rowCount() const { return m_rows.size(); }

    // Asks for a name (proposing "Untitled"); false when nothing was added.
    bool add();
    void remove(qsizetype row);
    // Asks for the new name; a non-empty answer moves the row to the end. False when unchanged.
    bool rename(qsizetype row);

    // StoreGroupList (one spare slot at the end), save, rebuild the group list with "All" selected.
    void commit();

private:
    struct Row
    {
        QString name;
        GroupRecord origin; // timer and comment travel with the row
    };

    Services& m_services;
    HostInventory& m_inventory;
    Hooks m_hooks;
    QList<Row> m_rows;
};
