#include "core/sockets.h"

#include <winsock2.h>
#include <ws2tcpip.h>

// WinSock must be started before and released after look-ups.
namespace platform_sockets {

StartResult startup()
{
    WSADATA data{};
    if (WSAStartup(0x0101, &data) != 0)
        return {false, QStringLiteral("The 32-bit Windows Socket is not responding.")};
    const int major = LOBYTE(data.wVersion);
    const int minor = HIBYTE(data.wVersion);
    if (major < 1 || (major == 1 && minor < 1)) {
        WSACleanup();
        return {false, QStringLiteral("Sockets version %1.%2 is not supported by 32-bit Windows Sockets.")
                           .arg(major)
                           .arg(minor)};
    }
    return {};
}

bool cleanup()
{
    return WSACleanup() == 0;
}

int lastError()
{
    return WSAGetLastError();
}

QString localHostName(int& errorCode)
{
    char buffer[256] = {};
    if (gethostname(buffer, sizeof buffer - 1) != 0) {
        errorCode = WSAGetLastError();
        return {};
    }
    return QString::fromLocal8Bit(buffer);
}

QString resolveIPv4(const QString& name, int& errorCode)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* result = nullptr;
    const QByteArray encoded = name.toLocal8Bit();
    if (getaddrinfo(encoded.constData(), nullptr, &hints, &result) != 0 || result == nullptr) {
        errorCode = WSAGetLastError();
        return {};
    }
    const auto* address = reinterpret_cast<const sockaddr_in*>(result->ai_addr);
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
    if (getnameinfo(reinterpret_cast<const sockaddr*>(&address), sizeof address, host, sizeof host, nullptr,
                    0, NI_NAMEREQD) != 0)
        return {};
    return QString::fromLocal8Bit(host, static_cast<qsizetype>(strnlen(host, 255)));
}

} // namespace platform_sockets
