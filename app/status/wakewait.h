#pragma once

#include "status/probepass.h"

#include <QList>

#include <functional>
#include <optional>

struct AppSettings;
struct HostInventory;
struct Services;

// The command line's /Wait (and /Restart's waits): after a wake, probes only the woken hosts until
// each one answers (or accepts a connection to the service port) or the time is up (a host of a site counts
// as up once its relay says so). A host still silent after the wake time-out (or half the wait, if that comes
// first) gets its packets once more.
class WakeWait
{
public:
    struct Hooks
    {
        // Sends a host's packets once more; false when nothing went out.
        std::function<bool(qint32 hostIndex)> resendWake;
        // The program is ending (a termination signal): stop waiting.
        std::function<bool()> stopRequested;
        // The neighbour table now: an answer from another MAC than the host's does not count.
        std::function<NeighbourMacs()> neighbourMacs;
        // The state of a host watched elsewhere (by the relay of its site), which is never probed
        // here; nothing for a host probed here. Unset: every host is probed here.
        std::function<std::optional<qint32>(const HostRecord& host)> remoteState;
        // The neighbour entries confirmed lately: where a woken host that came back at a new address
        // is now (FollowHostsByMac, as the status cycle follows it). Unset: hosts are not followed.
        std::function<NeighbourMacs()> presentNeighbours;
    };

    WakeWait(Services& services, HostInventory& inventory, const AppSettings& settings, Hooks hooks);

    // Waits at most `seconds` for `hosts` (indexes into the host table); true when every one came
    // up. Each host ends Online or Offline, with a log line. Runs the event loop between passes.
    bool waitFor(const QList<qint32>& hosts, qint32 seconds);
    // After a shutdown: probes `host` until it has not answered twice in a row (then it is Offline,
    // with a log line) or `seconds` are over; true when it went offline. Runs the event loop between
    // passes.
    bool waitUntilDown(qint32 host, qint32 seconds);
    // /WaitPort: a host is up once it accepts a TCP connection to `port` (its service), not at its
    // first echo reply; 0 for the echo (and the host's check ports).
    void setServicePort(quint16 port) { m_servicePort = port; }

private:
    // Hosts that did not answer and whose MAC is now at another address of their subnet take that
    // address; the next pass probes them there.
    void followMovedHosts(const QList<qint32>& pending, const QStringList& addresses,
                          const QList<PingResult>& results);

    Services& m_services;
    HostInventory& m_inventory;
    const AppSettings& m_settings;
    Hooks m_hooks;
    quint16 m_servicePort = 0;
};
