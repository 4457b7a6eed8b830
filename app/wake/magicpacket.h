#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>

class QHostAddress;
class QUdpSocket;

// Builds the Wake-on-LAN magic packet for one network card and sends it as one
// UDP datagram through a socket the caller lends (never owned here).
class MagicPacket
{
public:
    static constexpr qint32 ErrInvalidNic = static_cast<qint32>(0x800407D1u);           // 2001
    static constexpr qint32 ErrInvalidSubnetAddress = static_cast<qint32>(0x800407D2u); // 2002
    static constexpr qint32 ErrInvalidSubnetMask = static_cast<qint32>(0x800407D3u);    // 2003
    static constexpr qint32 ErrNoSocket = static_cast<qint32>(0x800407D5u);             // 2005
    static constexpr int PacketSize = 102;

    // Setters throw ZuvoError with the numbers above; the mask must be set before the address.
    QString ipSubnetAddress() const { return m_subnetAddress; }
    void setIPSubnetAddress(const QString& address);
    qint32 destinationPort() const { return m_port; }
    void setDestinationPort(qint32 port) { m_port = port; }
    static QString broadcastAddressOf(const QString& address, const QString& mask);
    QString ipSubnetMask() const { return m_subnetMask; }
    void setIPSubnetMask(const QString& mask);
    QString nicAddress() const { return m_nicAddress; }
    void setNICAddress(const QString& nic);
    void setWinsockControl(QUdpSocket* socket);
    // The card's SecureOn password (4 or 6 bytes), sent after the sixteen MAC repetitions; empty
    // for none. A secret: never logged.
    void setSecureOnPassword(const QByteArray& password) { m_secureOn = password; }
    // Every send also goes to the limited broadcast 255.255.255.255 and, unicast, to the host's last
    // known address (when it is an IPv4 address), each on ports 7 and 9: for networks where the
    // directed broadcast does not arrive, and routers that forward unicast only.
    void setExtraDestinations(bool on, const QString& lastKnownAddress = {});
    // How the packet travels (a WakeMethod): the UDP datagram, the raw Ethernet frame to the card
    // itself, or both. The frame leaves by `interfaceName`, or where empty by the interface whose
    // network holds `hostAddress` or the subnet address.
    void setWakeMethod(qint32 method, const QString& interfaceName = {}, const QString& hostAddress = {});
    qint32 wakeMethod() const { return m_method; }
    // What the extra destinations of the last send refused (with both methods, also the one of the
    // two that failed while the other went out); the wake counts on the directed broadcast alone.
    QStringList lastExtraErrors() const { return m_extraErrors; }

    // Sends one packet; lets no failure out (see lastSendSucceeded()).
    void wakeUp();
    // Whether the last wakeUp put its datagram on the wire, for callers that
    // must not report a failed send as success.
    bool lastSendSucceeded() const { return m_lastSendOk; }
    QString lastSendError() const { return m_lastSendError; }

    static QString normalizeNicAddress(const QString& text);
    static QString normalizeIpAddress(const QString& text);
    // The 102-byte packet for a MAC address in any accepted notation; empty when it is invalid.
    static QByteArray buildPacket(const QString& nic);

private:
    static std::array<quint8, 6> nicAddressToBytes(const QString& normalizedNic);
    // Returns the reason of a failure, or an empty text when the datagram went out.
    QString sendMagicPacketTo(const QString& address, const QString& mask, const QString& nic,
                              QUdpSocket* socket);
    QString sendEthernetFrame(const QString& nic);
    // An IPv6 host: to ff02::1 on its interface and to its address.
    QString sendIpv6(const QString& nic);
    QByteArray payloadFor(const QString& nic) const;
    void sendToExtraDestinations(const QByteArray& packet, const QHostAddress& sentTo, QUdpSocket* socket);

    QString m_nicAddress;
    QString m_subnetAddress;
    QString m_subnetMask;
    qint32 m_port = 0;
    QUdpSocket* m_socket = nullptr;
    bool m_lastSendOk = false;
    QString m_lastSendError;
    QByteArray m_secureOn;
    bool m_extraDestinations = false;
    QString m_lastKnownAddress;
    QStringList m_extraErrors;
    qint32 m_method = 0;
    QString m_ethernetInterface;
    QString m_hostAddress;
};
