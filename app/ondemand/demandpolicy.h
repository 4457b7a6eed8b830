#pragma once

#include "ondemand/arprequest.h"

#include <QHash>
#include <QList>
#include <QStringList>

struct HostInventory;

// Which ARP request is a demand: one from another machine for the address of an Offline host that
// has wake on demand, not from a gateway or an ignored address, at most one per host per 30 s.
class DemandPolicy
{
public:
    static constexpr qint64 PauseMs = 30'000;

    // The addresses whose requests never wake (the gateways, WakeOnDemandIgnore).
    void setIgnored(const QList<quint32>& addresses) { m_ignored = addresses; }
    const QList<quint32>& ignored() const { return m_ignored; }

    // The host the request wakes, -1 for none; `nowMs` on a monotonic clock. A host found counts as
    // woken from then on for the pause.
    qint32 hostToWake(const HostInventory& inventory, const ArpRequest& request, qint64 nowMs);

private:
    QList<quint32> m_ignored;
    QHash<quint32, qint64> m_lastWake; // by the host's address
};

// The addresses of a WakeOnDemandIgnore text ("192.0.2.1, 192.0.2.5"); the entries that are no IPv4
// address go to `bad`.
QList<quint32> parseIgnoredAddresses(const QString& text, QStringList* bad);
