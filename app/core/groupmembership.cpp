/*
 * Edits and tests the comma-separated Groups text of hosts. Both commands first reduce the
 * selection to distinct indexes of filled slots, then rewrite each host as a copy through store(),
 * which keeps the MAC index and tells the observer. They return a count and leave saving to the
 * caller.
 */
#include "core/groupmembership.h"

#include <QSet>

bool groupsContain(const QString& groups, const QString& name)
{
    const QStringView wanted = QStringView(name).trimmed();
    // A blank name belongs to no list, not even to one with an empty entry such as "a,,b".
    if (wanted.isEmpty())
        return false;
    for (const QStringView part : QStringView(groups).split(QLatin1Char(','))) {
        if (part.trimmed().compare(wanted, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QList<qint32> selectedRealHosts(const HostTable& hosts, const QList<qint32>& selectedHostIndexes)
{
    QList<qint32> real;
    QSet<qint32> seen;
    for (const qint32 index : selectedHostIndexes) {
        // The range tests come first, because at() needs an existing slot.
        if (index < 0 || index > hosts.upperBound() || hosts.at(index).macAddress.isEmpty())
            continue;
        if (!seen.contains(index)) {
            seen.insert(index);
            real.append(index);
        }
    }
    return real;
}

qsizetype setGroup(HostTable& hosts, const QList<qint32>& selectedHostIndexes, const QString& groupName)
{
    const QList<qint32> real = selectedRealHosts(hosts, selectedHostIndexes);
    for (const qint32 index : real) {
        HostRecord host = hosts.at(index);
        host.groups = groupName;
        host.needsRedraw = true;
        hosts.store(index, host);
    }
    return real.size();
}

qsizetype addToGroup(HostTable& hosts, const QList<qint32>& selectedHostIndexes, const QString& groupName)
{
    const QString name = groupName.trimmed();
    if (name.isEmpty())
        return 0;
    qsizetype changed = 0;
    for (const qint32 index : selectedRealHosts(hosts, selectedHostIndexes)) {
        HostRecord host = hosts.at(index);
        if (groupsContain(host.groups, name))
            continue;
        // "Office" plus "Home" gives "Office,Home"; a Groups text of blanks alone is replaced, so
        // no empty leading entry arises.
        host.groups = host.groups.trimmed().isEmpty() ? name : host.groups + QLatin1Char(',') + name;
        host.needsRedraw = true;
        hosts.store(index, host);
        ++changed;
    }
    return changed;
}
