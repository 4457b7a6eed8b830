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
    case HostKind::OtherAnswer:
        socat = {QStringLiteral("UDP4-RECVFROM:7,fork"), QStringLiteral("EXEC:echo hello")};
        break;
    case HostKind::DropsUdp:
        socat = {QStringLiteral("-u"), QStringLiteral("UDP4-RECV:7"), QStringLiteral("OPEN:/dev/null")};
        break;
    }
    if (!lan.startInHost(host, QStringLiteral("socat"), socat))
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
