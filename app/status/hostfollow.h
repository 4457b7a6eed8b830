#pragma once

#include "status/probepass.h"

#include <QList>
#include <QString>

class HostTable;

// A host whose card now holds another address of its subnet.
struct HostMove
{
    qsizetype target = 0; // its place in the snapshot
    qint32 hostIndex = 0;
    QString from;
    QString to;
};

// The hosts of a pass that were found at another address: the host did not answer at its own
// address, and the neighbour table confirms its MAC at exactly one other address of its subnet.
// `present` holds only entries confirmed lately: a stale entry may outlive a move by hours, and
// following it would send the host back to where it was. Hosts probed by name are left alone
// (their name decides), and so is a slot that no longer holds the snapshot's host.
QList<HostMove> findMovedHosts(const HostTable& hosts, const ProbeSnapshot& snapshot,
                               const QList<PingResult>& results, const NeighbourMacs& present);
