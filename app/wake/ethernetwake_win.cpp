#include "wake/ethernetwake.h"

namespace EthernetWake {

QString send(const QString&, const QByteArray&, const QByteArray&)
{
    return QStringLiteral("raw Ethernet wake is not available on Windows (it has no raw Ethernet send); "
                          "wake this host by UDP");
}

} // namespace EthernetWake
