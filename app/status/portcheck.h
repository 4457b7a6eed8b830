#pragma once

#include <QList>

// One TCP connection attempt: the address (IPv4, network byte order) and port.
struct PortTarget
{
    quint32 address = 0;
    quint16 port = 0;
};

struct PortAnswer
{
    // The host answered: it accepted the connection or refused it (a refusal
    // comes from the host itself, so it is there all the same).
    bool answered = false;
    qint32 roundTripMs = 0;
};

// Starts a non-blocking connection to every target at once and waits until
// each has been answered or `timeoutMs` has passed since it started. Never
// sends data: an accepted connection is reset at once. One answer per target,
// in the same order. Blocks the calling thread; safe on any thread.
QList<PortAnswer> checkTcpPorts(const QList<PortTarget>& targets, qint32 timeoutMs);
