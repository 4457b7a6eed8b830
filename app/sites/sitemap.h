#pragma once

#include "sites/subnet.h"

#include <QList>
#include <QString>
#include <QStringList>

struct HostRecord;

// The "Sites" setting: which subnets are reached through which site's relay, written
// "10.2.0.0/24=branch; 10.3.0.0/16=lab". Where subnets overlap, the longest prefix wins.
class SiteMap
{
public:
    struct Entry
    {
        Ipv4Subnet subnet;
        QString site;
    };

    // Entries that cannot be read are left out, each with a line in `errors`.
    static SiteMap parse(const QString& text, QStringList* errors = nullptr);
    QString text() const;

    bool isEmpty() const { return m_entries.isEmpty(); }
    const QList<Entry>& entries() const { return m_entries; }
    QStringList sites() const;
    // The site of an IPv4 address; empty for none.
    QString siteOfAddress(const QString& address) const;
    // A host's site by its IP address, else by its subnet (broadcast) address; empty for none.
    QString siteOf(const HostRecord& host) const;

private:
    QString siteOfValue(quint32 address) const;

    QList<Entry> m_entries;
};
