#pragma once

// The system's socket headers, for the look-ups that both platforms share;
// only the headers differ, so this is the one place that chooses.
#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace platform_sockets {
// The error number of a failed getaddrinfo, as lastError() numbers errors.
int lookupError(int getaddrinfoResult);
} // namespace platform_sockets
