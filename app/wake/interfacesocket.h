#pragma once

#include <QString>

class QUdpSocket;

// Binds an unbound socket so that what it sends leaves by the named network interface only:
// SO_BINDTODEVICE where the system has it (Linux), else the interface's IPv4 address. False, with
// the reason, when the interface is missing, has no IPv4 address to fall back on, or refuses.
bool bindToInterface(QUdpSocket& socket, const QString& interfaceName, QString* error);

// The system's index of the interface now; 0 when there is none by that name.
int interfaceIndex(const QString& interfaceName);
