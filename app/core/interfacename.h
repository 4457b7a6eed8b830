#pragma once

#include <QString>

// The network interface a host's packets leave by, as the system names it ("eth0", "enp3s0",
// "wlan0"). Empty: the system chooses by its routes.
constexpr qsizetype MaxInterfaceNameLength = 64;

// Whether `name` can name an interface: empty, or 1 to 64 visible ASCII characters without
// slashes (a name is never a path).
bool isValidInterfaceName(const QString& name);

// The stored name, trimmed; empty when it cannot name an interface (a hand-edited file).
QString readInterfaceName(const QString& text);
