#include "wake/magicpacket.h"

#include "core/wakemethod.h"
#include "core/zuvoerror.h"
#include "wake/ethernetwake.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QScopeGuard>
#include <QUdpSocket>

#include <algorithm>
#include <optional>

// The one socket call Qt has no portable wrapper for: switching SO_BROADCAST on.
#ifdef Q_OS_WIN
#include <winsock2.h>
using NativeSocket = SOCKET;
#else
#include <sys/socket.h>
using NativeSocket = int;
#endif

namespace {

// The mask that means "send to the address as given", which may then be a host name.
constexpr QStringView HostMask = u"255.255.255.255";
constexpr int MacBytes = 6;
constexpr int Repetitions = 16;

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool isUpperHexDigit(QChar c)
{
    return isAsciiDigit(c) || (c >= u'A' && c <= u'F');
}

// The four groups of an IPv4 text after dropping everything but digits and dots.
std::optional<std::array<quint8, 4>> parseQuad(const QString& text)
{
    QString kept;
    for (const QChar c : text) {
        if (isAsciiDigit(c) || c == u'.')
            kept.append(c);
    }
    const QList<QStringView> groups = QStringView(kept).split(u'.');
    if (groups.size() != 4)
        return std::nullopt;

    std::array<quint8, 4> quad{};
    for (int i = 0; i < 4; ++i) {
        if (groups[i].isEmpty())
            return std::nullopt;
        // Digit by digit, so that long runs of leading zeros pass and long numbers cannot overflow.
        int value = 0;
        for (const QChar c : groups[i]) {
            value = value * 10 + (c.unicode() - u'0');
            if (value > 255)
                return std::nullopt;
        }
        quad[i] = static_cast<quint8>(value);
    }
    return quad;
}

QString formatQuad(const std::array<quint8, 4>& quad)
{
    return QString::number(quad[0]) + u'.' + QString::number(quad[1]) + u'.' + QString::number(quad[2]) +
           u'.' + QString::number(quad[3]);
}

QHostAddress resolveDestination(const QString& destination, QString& error)
{
    const QString text = destination.trimmed();
    const bool numeric = !text.isEmpty() && std::all_of(text.cbegin(), text.cend(),
                                                        [](QChar c) { return isAsciiDigit(c) || c == u'.'; });
    if (numeric) {
        // Digits and dots are an address or nothing; the resolver would read "010" as octal.
        const QString quad = MagicPacket::normalizeIpAddress(text);
        if (quad.isEmpty()) {
            error = QStringLiteral("Invalid destination address \"%1\"").arg(destination);
            return {};
        }
        return QHostAddress(quad);
    }

    const QHostInfo info = QHostInfo::fromName(text);
    const QList<QHostAddress> addresses = info.addresses();
    const auto ipv4 = std::find_if(addresses.cbegin(), addresses.cend(), [](const QHostAddress& a) {
        return a.protocol() == QAbstractSocket::IPv4Protocol;
    });
    if (ipv4 != addresses.cend())
        return *ipv4;
    error = QStringLiteral("Cannot resolve \"%1\": %2")
                .arg(text, info.error() != QHostInfo::NoError ? info.errorString()
                                                              : QStringLiteral("no IPv4 address"));
    return {};
}

bool enableBroadcast(qintptr descriptor)
{
    const int on = 1;
    return ::setsockopt(static_cast<NativeSocket>(descriptor), SOL_SOCKET, SO_BROADCAST,
                        reinterpret_cast<const char*>(&on), sizeof on) == 0;
}

} // namespace

QString MagicPacket::normalizeNicAddress(const QString& text)
{
    QString digits;
    for (const QChar c : text.trimmed().toUpper()) {
        if (isUpperHexDigit(c))
            digits.append(c);
    }
    return digits.size() == 2 * MacBytes ? digits : QString();
}

QString MagicPacket::normalizeIpAddress(const QString& text)
{
    const auto quad = parseQuad(text);
    return quad ? formatQuad(*quad) : QString();
}

QString MagicPacket::broadcastAddressOf(const QString& address, const QString& mask)
{
    if (mask == HostMask)
        return address;
    const auto addressQuad = parseQuad(address);
    const auto maskQuad = parseQuad(mask);
    if (!addressQuad || !maskQuad)
        return HostMask.toString();

    std::array<quint8, 4> broadcast{};
    for (int i = 0; i < 4; ++i)
        broadcast[i] = static_cast<quint8>(((*maskQuad)[i] ^ 0xFF) | (*addressQuad)[i]);
    return formatQuad(broadcast);
}

void MagicPacket::setNICAddress(const QString& nic)
{
    // The invalid value is still taken over (as empty), so wakeUp cannot use a stale address.
    m_nicAddress = normalizeNicAddress(nic);
    if (m_nicAddress.isEmpty())
        throw ZuvoError(ErrInvalidNic, QStringLiteral("CMagicPacket.NicAddress(Let)"),
                        QStringLiteral("Invalid Nic Address"));
}

void MagicPacket::setIPSubnetMask(const QString& mask)
{
    m_subnetMask = normalizeIpAddress(mask);
    if (m_subnetMask.isEmpty())
        throw ZuvoError(ErrInvalidSubnetMask, QStringLiteral("CMagicPacket.IPSubnetMask(LET)"),
                        QStringLiteral("Invalid IP Subnet Address"));
}

void MagicPacket::setIPSubnetAddress(const QString& address)
{
    // Decided by the mask held now: this is why the mask has to be written first.
    m_subnetAddress = m_subnetMask == HostMask ? address : normalizeIpAddress(address);
    if (m_subnetAddress.isEmpty())
        throw ZuvoError(ErrInvalidSubnetAddress, QStringLiteral("CMagicPacket.IPSubnetAddress(LET)"),
                        QStringLiteral("Invalid IP Subnet Address"));
}

void MagicPacket::setWinsockControl(QUdpSocket* socket)
{
    if (!socket)
        throw ZuvoError(
            ErrNoSocket, QStringLiteral("CMagicPacket.WinsockControl(LET)"),
            QStringLiteral(
                "An attempt was made to set the WinsockControl property to an uninitialized control"));
    m_socket = socket;
}

std::array<quint8, 6> MagicPacket::nicAddressToBytes(const QString& normalizedNic)
{
    std::array<quint8, MacBytes> bytes{};
    for (int i = 0; i < MacBytes; ++i)
        bytes[i] = static_cast<quint8>(QStringView(normalizedNic).mid(2 * i, 2).toUInt(nullptr, 16));
    return bytes;
}

QByteArray MagicPacket::buildPacket(const QString& nic)
{
    const QString normalized = normalizeNicAddress(nic);
    if (normalized.isEmpty())
        return {};
    const std::array<quint8, MacBytes> mac = nicAddressToBytes(normalized);

    QByteArray packet(MacBytes, char(0xFF));
    packet.reserve(PacketSize);
    for (int j = 0; j < Repetitions; ++j)
        packet.append(reinterpret_cast<const char*>(mac.data()), MacBytes);
    return packet;
}

void MagicPacket::wakeUp()
{
    m_lastSendOk = false;
    m_lastSendError.clear();
    m_extraErrors.clear();
    if (normalizeNicAddress(m_nicAddress).isEmpty()) {
        m_lastSendError = QStringLiteral("Invalid Nic Address");
        return;
    }
    const bool udp = sendsUdp(m_method);
    const bool ethernet = sendsEthernet(m_method);
    QString udpError;
    if (udp && QHostAddress(m_hostAddress).protocol() == QAbstractSocket::IPv6Protocol) {
        udpError = sendIpv6(m_nicAddress);
    } else if (udp) {
        udpError = m_socket ? sendMagicPacketTo(m_subnetAddress, m_subnetMask, m_nicAddress, m_socket)
                            : QStringLiteral("No socket to send through");
    }
    const QString ethernetError = ethernet ? sendEthernetFrame(m_nicAddress) : QString();
    if (!udp || !ethernet) {
        m_lastSendError = udp ? udpError : ethernetError;
        m_lastSendOk = m_lastSendError.isEmpty();
        return;
    }
    // Both ways: the wake went out when either did; the other one's failure is still told.
    m_lastSendOk = udpError.isEmpty() || ethernetError.isEmpty();
    const QString udpText = QStringLiteral("UDP: ") + udpError;
    const QString ethernetText = QStringLiteral("raw Ethernet: ") + ethernetError;
    if (!m_lastSendOk)
        m_lastSendError = udpText + QStringLiteral("; ") + ethernetText;
    else if (!udpError.isEmpty())
        m_extraErrors.append(udpText);
    else if (!ethernetError.isEmpty())
        m_extraErrors.append(ethernetText);
}

void MagicPacket::setWakeMethod(qint32 method, const QString& interfaceName, const QString& hostAddress)
{
    m_method = method;
    m_ethernetInterface = interfaceName;
    m_hostAddress = hostAddress;
}

QByteArray MagicPacket::payloadFor(const QString& nic) const
{
    QByteArray packet = buildPacket(nic);
    if (packet.size() == PacketSize && (m_secureOn.size() == 4 || m_secureOn.size() == 6))
        packet += m_secureOn;
    return packet;
}

QString MagicPacket::sendIpv6(const QString& nic)
{
    const QByteArray payload = payloadFor(nic);
    if (payload.size() < PacketSize)
        return QStringLiteral("Invalid Nic Address");
    if (m_port < 0 || m_port > 65535)
        return QStringLiteral("Invalid destination port %1").arg(m_port);
    QString error;
    const QString interfaceName =
        EthernetWake::interfaceFor(m_ethernetInterface, m_hostAddress, QString(), &error);
    if (interfaceName.isEmpty())
        return error;
    // IPv6 has no broadcast: the all-nodes group of the host's link reaches its card.
    QHostAddress allNodes(QStringLiteral("ff02::1"));
    allNodes.setScopeId(interfaceName);
    QUdpSocket socket;
    if (!socket.bind(QHostAddress(QHostAddress::AnyIPv6), 0))
        return socket.errorString();
    if (socket.writeDatagram(payload, allNodes, quint16(m_port)) != payload.size())
        return QStringLiteral("ff02::1%%1: %2").arg(interfaceName, socket.errorString());
    // And to the address itself, for a router that forwards it; the wake counts on the group.
    QHostAddress unicast(m_hostAddress);
    if (unicast.isLinkLocal() && unicast.scopeId().isEmpty())
        unicast.setScopeId(interfaceName);
    if (socket.writeDatagram(payload, unicast, quint16(m_port)) != payload.size())
        m_extraErrors.append(QStringLiteral("%1: %2").arg(m_hostAddress, socket.errorString()));
    return {};
}

QString MagicPacket::sendEthernetFrame(const QString& nic)
{
    const QByteArray payload = payloadFor(nic);
    if (payload.size() < PacketSize)
        return QStringLiteral("Invalid Nic Address");
    QString error;
    const QString interfaceName =
        EthernetWake::interfaceFor(m_ethernetInterface, m_hostAddress, m_subnetAddress, &error);
    if (interfaceName.isEmpty())
        return error;
    // The payload's bytes 6..11 are the card's address.
    return EthernetWake::send(interfaceName, payload.mid(6, 6), payload);
}

void MagicPacket::setExtraDestinations(bool on, const QString& lastKnownAddress)
{
    m_extraDestinations = on;
    m_lastKnownAddress = lastKnownAddress;
}

void MagicPacket::sendToExtraDestinations(const QByteArray& packet, const QHostAddress& sentTo,
                                          QUdpSocket* socket)
{
    QList<QHostAddress> addresses{QHostAddress(QHostAddress::Broadcast)};
    const QString unicast = normalizeIpAddress(m_lastKnownAddress);
    if (!unicast.isEmpty() && unicast != QStringLiteral("0.0.0.0") &&
        QHostAddress(unicast) != addresses.first())
        addresses.append(QHostAddress(unicast));
    for (const QHostAddress& address : std::as_const(addresses)) {
        for (const quint16 port : {quint16(7), quint16(9)}) {
            if (address == sentTo && port == m_port)
                continue; // that datagram has gone out already
            if (socket->writeDatagram(packet, address, port) != packet.size())
                m_extraErrors.append(
                    QStringLiteral("%1:%2: %3").arg(address.toString()).arg(port).arg(socket->errorString()));
        }
    }
}

QString MagicPacket::sendMagicPacketTo(const QString& address, const QString& mask, const QString& nic,
                                       QUdpSocket* socket)
{
    const QByteArray packet = payloadFor(nic);
    if (packet.size() < PacketSize)
        return QStringLiteral("Invalid Nic Address");

    QString error;
    const QHostAddress destination = resolveDestination(broadcastAddressOf(address, mask), error);
    if (destination.isNull())
        return error;
    if (m_port < 0 || m_port > 65535)
        return QStringLiteral("Invalid destination port %1").arg(m_port);

    // A socket the caller bound (to the chosen local address) is used as it is. An unbound one is
    // bound here and closed again after the send, so the object keeps no socket open between calls.
    const bool bindHere = socket->state() == QAbstractSocket::UnconnectedState;
    if (bindHere && !socket->bind(QHostAddress(QHostAddress::AnyIPv4), 0))
        return socket->errorString();
    const auto releaseOwnBinding = qScopeGuard([socket, bindHere] {
        if (bindHere)
            socket->close();
    });

    if (!enableBroadcast(socket->socketDescriptor()))
        return QStringLiteral("Cannot enable broadcast on the socket: %1").arg(qt_error_string());

    // writeDatagram hands the datagram to the system at once (QUdpSocket does not buffer), so
    // nothing is left pending. The caller's socket is not closed: that would drop its binding.
    const qint64 sent = socket->writeDatagram(packet, destination, static_cast<quint16>(m_port));
    if (sent != packet.size())
        return sent < 0 ? socket->errorString()
                        : QStringLiteral("Only %1 of %2 bytes were sent").arg(sent).arg(packet.size());
    if (m_extraDestinations)
        sendToExtraDestinations(packet, destination, socket);
    return {};
}
