#pragma once

#include "lan/virtuallan.h"

#include <QProcess>
#include <QThread>

// The kinds of machine a scan meets, made on a host of the virtual LAN.
enum class HostKind
{
    NoListener,   // answers the probe port with port-unreachable
    EchoListener, // an echo service: the datagram comes back
    OtherAnswer,  // a service that answers something else
    DropsUdp,     // takes the datagram and sends nothing back (as a firewall that drops UDP)
    FloodsEcho,   // an echo service that sends every datagram back thousands of times
    LinkDown,     // unplugged
};

// Puts the host into the kind; false with lan.error() when a listener did not come up.
inline bool makeKind(VirtualLan& lan, const LanHost& host, HostKind kind)
{
    QStringList socat;
    switch (kind) {
    case HostKind::NoListener:
        return true;
    case HostKind::LinkDown:
        return lan.setLinkUp(host, false);
    case HostKind::EchoListener:
        socat = {QStringLiteral("UDP4-RECVFROM:7,fork"), QStringLiteral("PIPE")};
        break;
    case HostKind::DropsUdp:
        socat = {QStringLiteral("-u"), QStringLiteral("UDP4-RECV:7"), QStringLiteral("OPEN:/dev/null")};
        break;
    case HostKind::OtherAnswer:
    case HostKind::FloodsEcho:
        break;
    }
    // The other answer comes at once: one that came only after the neighbour check would let the
    // host be listed by its neighbour entry.
    const QStringList answer =
        kind == HostKind::OtherAnswer
            ? QStringList{QStringLiteral("7"), QStringLiteral("1"), QStringLiteral("hello")}
            : QStringList{QStringLiteral("7"), QStringLiteral("5000")};
    const bool started = socat.isEmpty() ? lan.startInHost(host, QStringLiteral(ZUVO_UDP_ANSWER), answer)
                                         : lan.startInHost(host, QStringLiteral("socat"), socat);
    if (!started)
        return false;
    // Listening before the scan starts, or the probe would meet a closed port.
    for (int i = 0; i < 100; ++i) {
        QString out;
        lan.runInHost(host, {QStringLiteral("ss"), QStringLiteral("-Hlun"), QStringLiteral("sport = :7")},
                      &out);
        if (!out.trimmed().isEmpty())
            return true;
        QThread::msleep(20);
    }
    return false;
}

// Turns the neighbour entries of the hosts stale, as the kernel does once their reachable time
// (15 to 45 s) has passed without news: the next datagram to such a host sets the kernel to ask it
// again, after the delay set by shortenRecheckDelay().
inline bool ageNeighbours(const QList<LanHost*>& hosts)
{
    for (const LanHost* host : hosts) {
        if (!VirtualLan::run({QStringLiteral("ip"), QStringLiteral("neigh"), QStringLiteral("replace"),
                              host->address, QStringLiteral("lladdr"), host->macAddress,
                              QStringLiteral("dev"), QStringLiteral("br0"), QStringLiteral("nud"),
                              QStringLiteral("stale")}))
            return false;
    }
    return true;
}

// The kernel waits 5 s before asking a stale neighbour again; 1 s keeps tests that scan often short.
inline bool shortenRecheckDelay()
{
    return VirtualLan::run({QStringLiteral("sysctl"), QStringLiteral("-q"), QStringLiteral("-w"),
                            QStringLiteral("net.ipv4.neigh.br0.delay_first_probe_time=1")});
}
