#pragma once

#include "status/echoprober.h"

#include <QList>
#include <QString>

class HostTable;
struct HostRecord;

// The probe pass works on a snapshot of the table, so it may run on another
// thread; its results are applied on the table's own thread.
struct ProbeTarget
{
    qint32 hostIndex = 0;
    QString macAddress; // tells whether the slot still holds this host when the results come back
    qint32 state = 0;   // State when the pass began
    QString address;    // HostName of a dynamic host, else IPAddress
};
using ProbeSnapshot = QList<ProbeTarget>;

// Every host from the upper bound down to 0. The blank slot of an empty table
// is no host and is not probed.
ProbeSnapshot takeProbeSnapshot(const HostTable& hosts);

QStringList probeAddresses(const ProbeSnapshot& snapshot);

// Waiting time counted per pass: RefreshTime / 1000 rounded to the nearest
// second, halves to even (500 ms gives 0, 1500 and 2500 ms give 2).
qint32 waitIncrement(qint32 refreshTimeMs);

// The state transition of one probed host.
void applyTransition(HostRecord& host, const PingResult& result, qint32 increment, qint32 zuvoTimeOutSeconds);

// Applies a pass's results. A slot that no longer holds the snapshot's host,
// or whose State was changed meanwhile (a wake or a shutdown during the pass),
// keeps its fields: the result describes the host as it was, and the change
// must still reach the next display pass.
void applyProbeResults(HostTable& hosts, const ProbeSnapshot& snapshot, const QList<PingResult>& results,
                       qint32 increment, qint32 zuvoTimeOutSeconds);
