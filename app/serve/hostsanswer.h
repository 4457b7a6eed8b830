#pragma once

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
        bool onDemand = false;
        qint64 lastDemandAt = 0;
    };
    bool unchanged(const HostInventory& inventory) const;
    void remember(const HostInventory& inventory);

    QList<Seen> m_hosts;
    QStringList m_groupNames;
    QByteArray m_document;
    bool m_built = false;
    int m_builds = 0;
};
