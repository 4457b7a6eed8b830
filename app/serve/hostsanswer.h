#pragma once

#include "serve/hostdocuments.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

struct HostInventory;

// The answer of GET /api/v1/hosts, kept between requests: it is built again
// only when something it shows has changed (a host's name, addresses,
// state, groups or comment, the hosts themselves or the group names). The
// check compares what the last build saw, so it holds however the tables
// were written.
class HostsAnswer
{
public:
    const QByteArray& document(const HostInventory& inventory);
    // With a history, each host says when it was last seen online. It changes only when the
    // host's state does, which builds the answer again anyway.
    void setLastSeen(LastSeen lastSeen) { m_lastSeen = std::move(lastSeen); }
    // How many times the document was built, for tests.
    int builds() const { return m_builds; }

private:
    struct Seen
    {
        QString name;
        QString ip;
        QString mac;
        QString groups;
        QString comment;
        qint32 state = 0;
        QString otherMac; // foreignMac or routerMac
        bool macChecked = false;
        bool onDemand = false;
        qint64 lastDemandAt = 0;
    };
    bool unchanged(const HostInventory& inventory) const;
    void remember(const HostInventory& inventory);

    QList<Seen> m_hosts;
    QStringList m_groupNames;
    QByteArray m_document;
    LastSeen m_lastSeen;
    bool m_built = false;
    int m_builds = 0;
};

// The answer of GET /api/v1/groups, kept the same way: built again only when
// a group's name or comment, a host's name or groups, or the tables' sizes
// changed (never for a state).
class GroupsAnswer
{
public:
    const QByteArray& document(const HostInventory& inventory);
    int builds() const { return m_builds; }

private:
    bool unchanged(const HostInventory& inventory) const;
    void remember(const HostInventory& inventory);

    QStringList m_hostNames;
    QStringList m_hostGroups;
    QStringList m_groupNames;
    QStringList m_groupComments;
    QByteArray m_document;
    bool m_built = false;
    int m_builds = 0;
};
