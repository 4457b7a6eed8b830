/*
 * Looks up host names and IPv4 addresses with blocking system calls and returns plain text. A
 * failure gives an empty string; the functions with an `errorCode` set it then and leave it
 * untouched on success.
 */
#include "core/sockets.h"
#include "core/socketsystem.h"

#include <cstring>

// Name look-ups through getaddrinfo/getnameinfo, which both platforms offer.
namespace platform_sockets {

QString localHostName(int& errorCode)
{
    char buffer[256] = {};
    // The last byte is not offered to gethostname and stays zero, so a cut-off name is still
    // terminated.
    if (gethostname(buffer, sizeof buffer - 1) != 0) {
        errorCode = lastError();
        return {};
    }
    return QString::fromLocal8Bit(buffer);
}

QString resolveIPv4(const QString& name, int& errorCode)
{
    addrinfo hints{};
    // Keeps IPv6 results out, which makes the cast to sockaddr_in below valid.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* result = nullptr;
    const QByteArray encoded = name.toLocal8Bit();
    const int rc = getaddrinfo(encoded.constData(), nullptr, &hints, &result);
    if (rc != 0 || result == nullptr) {
        errorCode = lookupError(rc);
        return {};
    }
    const auto* address = reinterpret_cast<const sockaddr_in*>(result->ai_addr);
    // s_addr is in network order, so its bytes in memory already stand in the order a, b, c, d on
    // any machine.
    const auto* bytes = reinterpret_cast<const unsigned char*>(&address->sin_addr.s_addr);
    const QString text =
        QStringLiteral("%1.%2.%3.%4").arg(bytes[0]).arg(bytes[1]).arg(bytes[2]).arg(bytes[3]);
    freeaddrinfo(result);
    return text;
}

QString reverseIPv4(quint32 networkOrderAddress)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = networkOrderAddress;
    char host[NI_MAXHOST] = {};
    // NI_NAMEREQD makes an address without a name fail instead of coming back as digits.
    if (getnameinfo(reinterpret_cast<const sockaddr*>(&address), sizeof address, host, sizeof host, nullptr,
                    0, NI_NAMEREQD) != 0)
        return {};
    return QString::fromLocal8Bit(host, static_cast<qsizetype>(strnlen(host, 255)));
}

} // namespace platform_sockets
