#include "ui/hostlist/hostrows.h"

#include <QHash>

#include <algorithm>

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

namespace {
// Dots are left out: "10.1" is a piece of an IP address, and its digits must not find MAC addresses.
bool isMacSeparator(QChar c)
{
    return c == QLatin1Char(':') || c == QLatin1Char('-');
}

// Fewer digits find too much across the separators of unrelated addresses.
constexpr qsizetype MinMacDigits = 4;

// The hex digits of a MAC address written with any separators, lower case.
QString macDigits(QStringView text)
{
    QString digits;
    digits.reserve(text.size());
    for (const QChar c : text) {
        if (!isMacSeparator(c))
            digits.append(c.toLower());
    }
    return digits;
}
} // namespace

HostSearchMatcher::HostSearchMatcher(const HostSearch& search)
    : m_text(search.text.trimmed()), m_state(search.state)
{
    const bool macLike = std::all_of(m_text.cbegin(), m_text.cend(), [](QChar c) {
        return isMacSeparator(c) || (c.isDigit() && c.unicode() < 128) ||
               (c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f'));
    });
    if (macLike && macDigits(m_text).size() >= MinMacDigits)
        m_macDigits = macDigits(m_text);
}

bool HostSearchMatcher::passes(const HostRecord& host) const
{
    if (m_state && host.state != *m_state)
        return false;
    if (m_text.isEmpty())
        return true;
    for (const QString* field : {&host.hostName, &host.ipAddress, &host.macAddress, &host.comment}) {
        if (field->contains(m_text, Qt::CaseInsensitive))
            return true;
    }
    return !m_macDigits.isEmpty() && macDigits(host.macAddress).contains(m_macDigits);
}

QList<HostRow> buildHostRows(HostTable& hosts, const GroupTable& groups, const GroupFilter& filter,
                             bool oneIconPerHost, const HostSearch& search)
{
    const HostGroupMatcher matcher(groups, filter);
    const HostSearchMatcher searched(search);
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
        if (host.macAddress.isEmpty() || !matcher.passes(host) || !searched.passes(host))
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
