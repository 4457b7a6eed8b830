#pragma once

#include "core/hosttable.h"

#include <QList>
#include <QString>

// One row of the group list.
struct GroupRow
{
    QString text;
    bool timerActive = false; // the group's icon shows its timer
    bool bold = false;
};

// Row 0 is "All" (bold), then one row per group with a name, in table order.
QList<GroupRow> buildGroupRows(const GroupTable& groups, const QString& allText);
