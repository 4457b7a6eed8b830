#include "ondemand/arprequest.h"

#include <QHostAddress>

namespace {
quint32 readAddress(const QByteArray& frame, qsizetype at)
{
    const auto* p = reinterpret_cast<const uchar*>(frame.constData()) + at;
    return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | quint32(p[3]);
}
} // namespace

QString ArpRequest::who() const
{
    return QString::fromLatin1(senderMac.toHex(':')) + QStringLiteral(" (") + ipv4Text(senderAddress) +
           QLatin1Char(')');
}

std::optional<ArpRequest> parseArpRequest(const QByteArray& frame)
{
    std::optional<ArpRequest> packet = parseArpPacket(frame);
    return packet && packet->operation == 1 ? packet : std::nullopt;
}

std::optional<ArpRequest> parseArpPacket(const QByteArray& frame)
{
    // Ethernet header (14), then hardware type 1, protocol IPv4, lengths 6 and 4, the operation.
    static const QByteArray Head = QByteArray::fromHex("0806000108000604");
    if (frame.size() < 42 || frame.mid(12, Head.size()) != Head || frame[20] != 0 ||
        (frame[21] != 1 && frame[21] != 2))
        return std::nullopt;
    ArpRequest request;
    request.operation = quint16(frame[21]);
    request.senderMac = frame.mid(22, 6);
    request.senderAddress = readAddress(frame, 28);
    request.targetAddress = readAddress(frame, 38);
    return request;
}

QString ipv4Text(quint32 address)
{
    return QHostAddress(address).toString();
}

std::optional<quint32> readIpv4Address(const QString& text)
{
    QHostAddress address;
    if (!address.setAddress(text.trimmed()) || address.protocol() != QAbstractSocket::IPv4Protocol)
        return std::nullopt;
    return address.toIPv4Address();
}

QByteArray arpFrame(quint16 operation, const QByteArray& destination, const QByteArray& source,
                    const QByteArray& senderMac, quint32 senderAddress, const QByteArray& targetMac,
                    quint32 targetAddress)
{
    const auto address = [](quint32 value) {
        const char bytes[4] = {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
        return QByteArray(bytes, 4);
    };
    return destination + source + QByteArray::fromHex("0806000108000604") + char(0) + char(operation) +
           senderMac + address(senderAddress) + targetMac + address(targetAddress);
}
