#pragma once

#include <QString>

// The platform's socket library and name look-ups behind one small interface.
namespace platform_sockets {

struct StartResult
{
    bool ok = true;
    QString error; // text for the caller when !ok
};

// Starts the socket library where the platform needs it (asking for version 1.1).
StartResult startup();
// Releases it once; false when the release reported a failure.
bool cleanup();
// Last socket error number of the calling thread.
int lastError();
// The local computer's name; empty on failure.
QString localHostName(int& errorCode);
// First IPv4 address of a name as a.b.c.d; empty on failure.
QString resolveIPv4(const QString& name, int& errorCode);
// Official name of an IPv4 address given as 4 bytes in network order; empty when none.
QString reverseIPv4(quint32 networkOrderAddress);

} // namespace platform_sockets
