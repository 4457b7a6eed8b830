#pragma once

#include "core/records.h"

#include <QString>

// The hosts file's word for a wake method: "udp", "ethernet" or "both".
QString wakeMethodName(qint32 method);
// The method a stored word names (any case, blanks around it); the UDP datagram for anything else,
// so a hand-edited typo still wakes the way older versions did.
qint32 readWakeMethod(const QString& text);
// Whether the method sends the UDP datagram, the raw Ethernet frame.
inline bool sendsUdp(qint32 method)
{
    return method != WakeByEthernet;
}
inline bool sendsEthernet(qint32 method)
{
    return method == WakeByEthernet || method == WakeByUdpAndEthernet;
}
