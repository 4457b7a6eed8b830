#pragma once

#include "core/hosttable.h"

#include <QList>
#include <QString>

#include <optional>

// One item of the host list: the host it stands for (its "HOST" + index key)
// and, with OneIconPerHost, the other hosts of the same name it also stands for.
struct HostRow
{
    qint32 host = -1;
    QList<qint32> merged;
};

// What the group list lets through: the selected rows' texts, and whether
// the "All" row (always row 0) is among them.
struct GroupFilter
{
    bool allSelected = false;
    QStringList selectedGroups;
};

// The group filter of the host list. With at most one group defined every
// host passes; otherwise a host passes when "All" is selected or one of its
// groups (comma-separated, blanks around them ignored, any letter case)
// equals a selected group's name; with nothing selected none passes.
class HostGroupMatcher
{
public:
    HostGroupMatcher(const GroupTable& groups, const GroupFilter& filter);
    bool passes(const HostRecord& host) const;

private:
    bool m_everyHost = false;
    bool m_noHost = false;
    QList<QString> m_names; // lower case
};

// What the search box and the state filter above the host list let through.
struct HostSearch
{
    QString text;                // blanks around it are ignored; empty: every host
    std::optional<qint32> state; // a HostState; none: every state
};

// The search of the host list: a host passes when its state is the chosen one
// and the text is part of its name, IP address, MAC address or comment (any
// letter case). A text of four or more hex digits with colons or dashes also
// finds the MAC address written with other separators or none ("0a1b" finds
// 0A:1B:...).
class HostSearchMatcher
{
public:
    explicit HostSearchMatcher(const HostSearch& search);
    bool passes(const HostRecord& host) const;

private:
    QString m_text;
    QString m_macDigits; // lower case; empty when the text is no piece of a MAC address
    std::optional<qint32> m_state;
};

// Builds the items of the host list from the table, in table order: hosts
// without a MAC address are left out, the group filter and the search apply, and with
// `oneIconPerHost` a host whose name an earlier item already has joins that
// item. Writes SharesListItem, MergedHosts and NeedsRedraw of the hosts as
// the icons and tooltips expect them (through store(), so a table observer
// hears of it). Linear in the number of hosts.
QList<HostRow> buildHostRows(HostTable& hosts, const GroupTable& groups, const GroupFilter& filter,
                             bool oneIconPerHost, const HostSearch& search = {});
