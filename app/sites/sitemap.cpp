/*
 * Turns the text of the site setting into pairs of subnet and site, and finds the site an address
 * belongs to. Parsing sorts the pairs by prefix length once, and the lookups depend on that order
 * because they stop at the first match. A host lookup tries the host's own address and then its
 * subnet address, both through the same scan.
 */
#include "sites/sitemap.h"

#include "core/records.h"
#include "sites/sitemessages.h"

SiteMap SiteMap::parse(const QString& text, QStringList* errors)
{
    SiteMap map;
    for (const QString& item : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString entry = item.trimmed();
        if (entry.isEmpty())
            continue;
        const qsizetype equals = entry.indexOf(QLatin1Char('='));
        const std::optional<Ipv4Subnet> subnet =
            equals > 0 ? Ipv4Subnet::parse(entry.left(equals).trimmed()) : std::nullopt;
        const QString site = equals > 0 ? entry.mid(equals + 1).trimmed() : QString();
        if (!subnet || !SiteMessages::isValidSiteName(site)) {
            if (errors)
                errors->append(
                    QStringLiteral("\"%1\" is not SUBNET/BITS=SITE (a site name of letters, digits, "
                                   "\"-\", \"_\" and \".\")")
                        .arg(entry));
            continue;
        }
        map.m_entries.append({*subnet, site});
    }
    // The most specific subnet first, so the first match is the longest prefix.
    std::stable_sort(map.m_entries.begin(), map.m_entries.end(),
                     [](const Entry& a, const Entry& b) { return a.subnet.mask > b.subnet.mask; });
    return map;
}

QString SiteMap::text() const
{
    QStringList items;
    for (const Entry& entry : m_entries)
        items.append(entry.subnet.text() + QLatin1Char('=') + entry.site);
    return items.join(QStringLiteral("; "));
}

QStringList SiteMap::sites() const
{
    QStringList names;
    for (const Entry& entry : m_entries) {
        if (!names.contains(entry.site))
            names.append(entry.site);
    }
    return names;
}

QString SiteMap::siteOfAddress(const QString& address) const
{
    const std::optional<quint32> value = parseIpv4(address);
    return value ? siteOfValue(*value) : QString();
}

QString SiteMap::siteOfValue(quint32 address) const
{
    for (const Entry& entry : m_entries) {
        if (entry.subnet.contains(address))
            return entry.site;
    }
    return {};
}

QString SiteMap::siteOf(const HostRecord& host) const
{
    if (m_entries.isEmpty())
        return {};
    // An address that parses settles the answer, even when no subnet holds it. The subnet address
    // counts only when this text is not a dotted address.
    if (const std::optional<quint32> address = parseIpv4(host.ipAddress))
        return siteOfValue(*address);
    return siteOfAddress(host.subnetAddress);
}
