#pragma once

#include <QList>

#include <algorithm>
#include <chrono>

// One TCP connection attempt: the address (IPv4, network byte order) and port.
struct PortTarget
{
    quint32 address = 0;
    quint16 port = 0;
    // Whether a refused connection counts as an answer. On the host's own link a refusal comes from
    // the host itself, so it is there all the same; behind a router the router may refuse for a host
    // that is off, and only an accepted connection counts (see isOnLink).
    bool refusalCounts = true;
};

struct PortAnswer
{
    // The host answered: it accepted the connection, or refused it where refusalCounts.
    bool answered = false;
    qint32 roundTripMs = 0;
};

// The IPv4 subnets of this machine's own addresses (network byte order): addresses reached without a
// router.
struct OwnSubnet
{
    quint32 address = 0;
    quint32 mask = 0;
};
QList<OwnSubnet> ownSubnets();
inline bool isOnLink(const QList<OwnSubnet>& subnets, quint32 address)
{
    return std::any_of(subnets.cbegin(), subnets.cend(), [address](const OwnSubnet& subnet) {
        return (address & subnet.mask) == (subnet.address & subnet.mask);
    });
}

// Starts a non-blocking connection to every target at once and waits until
// each has been answered or the deadline has come: one deadline for all, the
// pass's, however long starting thousands of connections takes. Never sends
// data: an accepted connection is reset at once. One answer per target, in the
// same order. Blocks the calling thread; safe on any thread.
QList<PortAnswer> checkTcpPorts(const QList<PortTarget>& targets,
                                std::chrono::steady_clock::time_point deadline);
