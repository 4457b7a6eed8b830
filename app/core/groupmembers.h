#pragma once

#include "core/hostinventory.h"

#include <QList>
#include <QString>

#include <functional>

// The hosts a group's wake or shutdown acts on. Unlike the host list's
// membership commands, these find the group's name anywhere inside a host's
// Groups text, in any letter case, as hosts files of older versions expect.

// Indexes of the hosts in use whose Groups text holds `groupName`, in table order.
// None for an empty name, which every host's Groups would hold.
QList<qint32> groupMembers(const HostInventory& inventory, const QString& groupName);

// Calls `act` for every member of the group at index `group` of the group table, in table
// order; the number of members it returned true for (0 for an index outside the table).
qint32 actOnGroup(const HostInventory& inventory, qint32 group,
                  const std::function<bool(qint32 hostIndex)>& act);

// Index of the first group whose name equals `name` in any letter case, or exactly when
// `ignoreCase` is false; -1 when there is none or the name is empty.
qint32 findGroup(const GroupTable& groups, const QString& name, bool ignoreCase);

// The group list's selected entries as a group menu command walks them, in order: the entry
// `allEntry` stands for every host (`onAll`), any other entry for the first group of exactly
// that name (`onGroup`, with the group's index); an entry that names no group is passed over.
void forSelectedGroupEntries(const GroupTable& groups, const QStringList& entries, const QString& allEntry,
                             const std::function<void()>& onAll,
                             const std::function<void(qint32 group)>& onGroup);
