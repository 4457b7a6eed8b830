#include "wake/ethernetwake.h"

#include <QHostAddress>
#include <QNetworkInterface>

namespace EthernetWake {

QString interfaceFor(const QString& chosen, const QString& hostAddress, const QString& subnetAddress,
                     QString* error)
{
    if (!chosen.isEmpty())
        return chosen;
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    const auto usable = [](const QNetworkInterface& network) {
        const auto flags = network.flags();
        return flags.testFlag(QNetworkInterface::IsUp) && !flags.testFlag(QNetworkInterface::IsLoopBack) &&
               network.type() == QNetworkInterface::Ethernet;
    };
    for (const QString& text : {hostAddress, subnetAddress}) {
        const QHostAddress address(text.trimmed());
        if (address.protocol() != QAbstractSocket::IPv4Protocol &&
            address.protocol() != QAbstractSocket::IPv6Protocol)
            continue;
        if (!address.scopeId().isEmpty())
            return address.scopeId(); // "fe80::1%eth0" names its interface
        for (const QNetworkInterface& network : interfaces) {
            if (!usable(network))
                continue;
            for (const QNetworkAddressEntry& entry : network.addressEntries()) {
                if (entry.ip().protocol() == address.protocol() &&
                    address.isInSubnet(entry.ip(), entry.prefixLength()))
                    return network.name();
            }
        }
    }
    for (const QNetworkInterface& network : interfaces) {
        if (usable(network) && network.flags().testFlag(QNetworkInterface::CanBroadcast))
            return network.name();
    }
    if (error)
        *error = QStringLiteral("no network interface is up for the raw Ethernet frame");
    return {};
}

} // namespace EthernetWake
