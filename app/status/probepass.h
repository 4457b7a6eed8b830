#pragma once

#include "status/echoprober.h"

#include <QHash>
#include <QList>
#include <QString>

class HostTable;
struct HostRecord;

// The probe pass works on a snapshot of the table, so it may run on another
// thread; its results are applied on the table's own thread.
struct ProbeTarget
{
    qint32 hostIndex = 0;
    QString macAddress;        // tells whether the slot still holds this host when the results come back
    qint32 state = 0;          // State when the pass began
    QString address;           // HostName of a dynamic host, else IPAddress
    QList<quint16> ports;      // TCP ports checked besides the echo request
    bool skipMacCheck = false; // the host opted out of the MAC check
};
using ProbeSnapshot = QList<ProbeTarget>;

// Every host from the upper bound down to 0. The blank slot of an empty table
// is no host and is not probed.
ProbeSnapshot takeProbeSnapshot(const HostTable& hosts);

QStringList probeAddresses(const ProbeSnapshot& snapshot);
// The TCP ports of each target, in the order of probeAddresses.
QList<QList<quint16>> probePorts(const ProbeSnapshot& snapshot);

// The MAC addresses of the complete entries of the neighbour table, by IPv4 address.
using NeighbourMacs = QHash<QString, QString>;

// An answer counts for a host only when it came from the host itself: where the neighbour table
// shows another MAC at the host's address, that address now belongs to another device, so the
// answer becomes none and `foreignMac` names the MAC that gave it; the host's own MAC there sets
// `macChecked`. Left unchecked (the answer kept): addresses without an entry (not on a directly
// attached subnet, or a name), targets with skipMacCheck, and a MAC that the table shows at several
// addresses, which is a router's, a bridge's or proxy ARP's answering for the hosts behind it, not
// another device at the host's address (`routerMac` names it).
void checkAnswerMacs(const ProbeSnapshot& snapshot, QList<PingResult>& results,
                     const NeighbourMacs& neighbours);

// Puts first, in their order, the targets that were Online or Starting (woken, their wake waiting
// for an answer) when the pass began or whose address has a complete entry in the neighbour table:
// they are probed (and confirmed) before the kernel's queue for address resolution fills with silent
// addresses. The number of those targets.
qsizetype putLikelyAnswersFirst(ProbeSnapshot& snapshot, const NeighbourMacs& neighbours);

// Two MAC addresses in any notation (separators, letter case) are the same card.
bool sameMacAddress(const QString& a, const QString& b);
// A MAC address as the log and the tooltips write it: upper case, colons ("02:00:5E:10:00:01");
// a text that is no MAC address as it is.
QString macText(const QString& mac);

// The state transition of one probed host at `nowMs` (steadyClockMs). A wait (Starting, ShuttingDown)
// lasts ZUVO_TimeOut by the clock from its start (HostRecord::waitStartedMs), however long the passes
// take; they used to count RefreshTime a pass, so slow passes stretched it many times over.
void applyTransition(HostRecord& host, const PingResult& result, qint64 nowMs, qint32 zuvoTimeOutSeconds);

// Applies a pass's results. A slot that no longer holds the snapshot's host,
// or whose State was changed meanwhile (a wake or a shutdown during the pass),
// keeps its fields: the result describes the host as it was, and the change
// must still reach the next display pass.
void applyProbeResults(HostTable& hosts, const ProbeSnapshot& snapshot, const QList<PingResult>& results,
                       qint64 nowMs, qint32 zuvoTimeOutSeconds);
