#include "ui/hostlist/hostrows.h"

#include <QHash>

HostGroupMatcher::HostGroupMatcher(const GroupTable& groups, const GroupFilter& filter)
{
    // The group table keeps an empty spare as its last slot: two slots mean one group.
    if (groups.size() - 1 <= 1 || filter.allSelected) {
        m_everyHost = true;
        return;
    }
    for (const QString& name : filter.selectedGroups)
        m_names.append(name.toLower());
    m_noHost = m_names.isEmpty();
}

bool HostGroupMatcher::passes(const HostRecord& host) const
{
    if (m_everyHost)
        return true;
    if (m_noHost)
        return false;
    const QString groups = host.groups.toLower();
    for (const QStringView part : QStringView(groups).split(QLatin1Char(','))) {
        const QStringView name = part.trimmed();
        for (const QString& selected : m_names) {
            if (name == selected)
                return true;
        }
    }
    return false;
}

QList<HostRow> buildHostRows(HostTable& hosts, const GroupTable& groups, const GroupFilter& filter,
                             bool oneIconPerHost)
{
    const HostGroupMatcher matcher(groups, filter);
    QList<HostRow> rows;
    QHash<QString, qsizetype> rowOfName; // first item of each host name
    for (qsizetype i = 0; i <= hosts.upperBound(); ++i) {
        // Flags left from an earlier build would draw a group overlay on a host that no longer shares.
        if (hosts.at(i).sharesListItem || hosts.at(i).mergedHosts) {
            HostRecord cleared = hosts.at(i);
            cleared.sharesListItem = false;
            cleared.mergedHosts.reset();
            cleared.needsRedraw = true;
            hosts.store(i, cleared);
        }
        const HostRecord& host = hosts.at(i);
        if (host.macAddress.isEmpty() || !matcher.passes(host))
            continue;
        if (oneIconPerHost) {
            const auto found = rowOfName.constFind(host.hostName);
            if (found != rowOfName.cend()) {
                rows[*found].merged.append(static_cast<qint32>(i));
                continue;
            }
            rowOfName.insert(host.hostName, rows.size());
        }
        rows.append(HostRow{static_cast<qint32>(i), {}});
    }
    // Owners are written once, after all their hosts are known.
    for (const HostRow& row : std::as_const(rows)) {
        if (row.merged.isEmpty())
            continue;
        HostRecord owner = hosts.at(row.host);
        owner.sharesListItem = true;
        owner.needsRedraw = true;
        owner.mergedHosts = std::make_shared<QList<qint32>>(row.merged);
        hosts.store(row.host, owner);
    }
    return rows;
}
