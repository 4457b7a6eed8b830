#pragma once

#include <QByteArray>
#include <QString>

// The magic packet as a raw Ethernet frame: EtherType 0x0842, addressed to the card itself and sent
// from the interface's own address, as Debian's etherwake sends it. For networks that drop the UDP
// broadcast; it does not cross a router, and sending it needs CAP_NET_RAW.
namespace EthernetWake {

constexpr quint16 EtherType = 0x0842;

// Sends one frame carrying `payload` to `targetMac` (6 bytes) out of the named interface. Empty
// when it went out, else the reason in plain words (the missing capability named as such).
// Windows has no raw Ethernet send without a driver of its own: there it always says so.
QString send(const QString& interfaceName, const QByteArray& targetMac, const QByteArray& payload);

// The interface a frame for a host leaves by: the chosen one when there is one, else the interface
// whose IPv4 or IPv6 network holds `hostAddress` or `subnetAddress` (or the scope an IPv6 address
// names), else the first one that is up and can broadcast. Empty, with the reason, when there is none.
QString interfaceFor(const QString& chosen, const QString& hostAddress, const QString& subnetAddress,
                     QString* error);

} // namespace EthernetWake
