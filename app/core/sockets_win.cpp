/*
 * Starts and releases WinSock and reads its error numbers; each startup that returned ok needs one
 * cleanup.
 */
#include "core/sockets.h"

#include "core/socketsystem.h"

// WinSock must be started before and released after look-ups.
namespace platform_sockets {

StartResult startup()
{
    WSADATA data{};
    // 0x0101 asks for version 1.1, with the major number in the low byte and the minor in the high
    // byte.
    if (WSAStartup(0x0101, &data) != 0)
        return {false, QStringLiteral("The 32-bit Windows Socket is not responding.")};
    const int major = LOBYTE(data.wVersion);
    const int minor = HIBYTE(data.wVersion);
    if (major < 1 || (major == 1 && minor < 1)) {
        // WSAStartup succeeded, so it is released here: the caller sees a failed start.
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

int lookupError(int)
{
    return WSAGetLastError();
}

} // namespace platform_sockets
