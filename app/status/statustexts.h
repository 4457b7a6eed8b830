#pragma once

#include <QString>

class HostTable;
struct HostRecord;
struct Services;

// The texts the display pass writes, each from the host's fields and the
// translated templates.

// "Waiting since n seconds for ..." for Starting and Shutting down; null for other states.
QString waitingStatusText(Services& services, const HostRecord& host);
// "... is offline." / "... is online."; null for other states.
QString settledStatusText(Services& services, const HostRecord& host);
// The host's own tooltip line, then one per host merged into its list item,
// or else the manufacturer line; every line ends with a line break.
// `onDemandWatched`: a wake-on-demand watcher runs, so such hosts show as asleep with their last demand.
QString buildTooltip(Services& services, const HostTable& hosts, qsizetype index,
                     bool onDemandWatched = false);
// The status-bar line of the selected host.
QString statusBarLine(const HostRecord& host);
// "The state of host pc1(192.168.1.5) changed from Offline to Online."
QString stateChangeSentence(Services& services, const HostRecord& host);
