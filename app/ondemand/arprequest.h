#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// One ARP request (or reply) as it came in: who asks (its MAC and IPv4 address) for which address.
struct ArpRequest
{
    QByteArray senderMac; // 6 bytes
    quint32 senderAddress = 0;
    quint32 targetAddress = 0;
    quint16 operation = 1;  // 1 request, 2 reply
    int interfaceIndex = 0; // where it came in

    // "02:11:22:33:44:55 (192.0.2.20)", for the log and the last demand.
    QString who() const;
};

// The request in a whole Ethernet frame (header included); nothing for any other frame, a reply,
// or one too short.
std::optional<ArpRequest> parseArpRequest(const QByteArray& frame);
// A request or a reply.
std::optional<ArpRequest> parseArpPacket(const QByteArray& frame);

// A whole Ethernet frame of an ARP packet (MACs of 6 bytes).
QByteArray arpFrame(quint16 operation, const QByteArray& destination, const QByteArray& source,
                    const QByteArray& senderMac, quint32 senderAddress, const QByteArray& targetMac,
                    quint32 targetAddress);

QString ipv4Text(quint32 address);
// The address of a dotted IPv4 text; nothing for anything else.
std::optional<quint32> readIpv4Address(const QString& text);
