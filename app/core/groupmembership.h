#pragma once

#include "core/hosttable.h"

#include <QList>
#include <QString>

// The host list's group-membership commands. A host's Groups is a comma-
// separated list of group names; names are compared whole, without the blanks
// around them and in any letter case, the way the group filter compares them.

// True when `groups` lists the group `name`.
bool groupsContain(const QString& groups, const QString& name);

// The hosts of a selection that a command may change: indexes of the table
// that hold a host (a MAC address), each once, in selection order. The blank
// slot and stale indexes are left out.
QList<qint32> selectedRealHosts(const HostTable& hosts, const QList<qint32>& selectedHostIndexes);

// "Set Group": the Groups of every host becomes `groupName` (empty for "None").
// The number of hosts the command applied to; the caller saves when it is above 0.
qsizetype setGroup(HostTable& hosts, const QList<qint32>& selectedHostIndexes, const QString& groupName);

// "Add To Group": `groupName` is appended to the Groups of every host that is not in it yet.
// The number of hosts changed.
qsizetype addToGroup(HostTable& hosts, const QList<qint32>& selectedHostIndexes, const QString& groupName);
