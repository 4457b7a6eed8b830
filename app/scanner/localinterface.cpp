/*
 * Lists the IPv4 addresses of the system's interfaces and picks the first one a scan can start
 * from. Choosing is separate from listing and works on any given list, and findLocalInterface
 * joins the two.
 */
#include "scanner/localinterface.h"

#include <QHostAddress>
#include <QNetworkInterface>

namespace {
// The first group of a dotted IPv4 address; -1 for anything else.
int firstGroupOf(const QString& address)
{
    QHostAddress host;
    if (!host.setAddress(address) || host.protocol() != QAbstractSocket::IPv4Protocol)
        return -1;
    return static_cast<int>(host.toIPv4Address() >> 24);
}
} // namespace

bool isGroupOrReservedAddress(const QString& address)
{
    // Text that is no IPv4 address gives -1 and so false here; callers must reject it themselves.
    return firstGroupOf(address) >= 224;
}

bool isScanAddress(const QString& address)
{
    const int first = firstGroupOf(address);
    // The test for above 0 rejects both 0.x and the -1 of an unreadable address.
    return first > 0 && first != 127 && !isGroupOrReservedAddress(address);
}

LocalInterface chooseLocalInterface(const QList<InterfaceAddress>& candidates)
{
    // List order decides, so with two usable cards the earlier one wins.
    for (const InterfaceAddress& candidate : candidates) {
        if (candidate.up && !candidate.loopback && isScanAddress(candidate.card.address))
            return candidate.card;
    }
    return {};
}

QList<InterfaceAddress> systemInterfaceAddresses()
{
    QList<InterfaceAddress> result;
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& nic : interfaces) {
        const QNetworkInterface::InterfaceFlags flags = nic.flags();
        // A card with two IPv4 addresses gives two items with the same name and MAC address.
        for (const QNetworkAddressEntry& entry : nic.addressEntries()) {
            if (entry.ip().protocol() != QAbstractSocket::IPv4Protocol)
                continue;
            InterfaceAddress item;
            item.card.name = nic.name();
            item.card.address = entry.ip().toString();
            item.card.macAddress = nic.hardwareAddress().toUpper();
            // A card that is enabled but not running counts as down.
            item.up = flags.testFlag(QNetworkInterface::IsUp) && flags.testFlag(QNetworkInterface::IsRunning);
            item.loopback = flags.testFlag(QNetworkInterface::IsLoopBack);
            result.append(item);
        }
    }
    return result;
}

LocalInterface findLocalInterface()
{
    return chooseLocalInterface(systemInterfaceAddresses());
}
