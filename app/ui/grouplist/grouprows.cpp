/*
 * Turns the group table into list rows; wakeOnAlarm becomes timerActive, which stays off for the
 * "All" row.
 */
#include "ui/grouplist/grouprows.h"

QList<GroupRow> buildGroupRows(const GroupTable& groups, const QString& allText)
{
    QList<GroupRow> rows{GroupRow{allText, false, true}};
    for (const GroupRecord& group : groups) {
        if (!group.groupName.isEmpty())
            rows.append(GroupRow{group.groupName, group.wakeOnAlarm, false});
    }
    return rows;
}
