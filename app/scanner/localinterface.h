#pragma once

#include <QList>
#include <QString>

// The network card a scan starts from: its IPv4 address and its own MAC address.
struct LocalInterface
{
    QString name;       // "eth0"
    QString address;    // "192.168.1.20"
    QString macAddress; // upper case with colons; empty when the card has none
};

// One IPv4 address of an interface, as the system lists them.
struct InterfaceAddress
{
    LocalInterface card;
    bool up = false;
    bool loopback = false;
};

// Multicast groups (224.x to 239.x), reserved addresses and the broadcast (240.x and up): no
// network of hosts, and a datagram to a group goes to whoever joined it.
bool isGroupOrReservedAddress(const QString& address);

// Loopback (127.x), "this network" (0.x), group and reserved addresses cannot start a scan of a LAN.
bool isScanAddress(const QString& address);

// The first address of a card that is up and not loopback whose address can start a scan;
// empty address when there is none ("No NIC found!").
LocalInterface chooseLocalInterface(const QList<InterfaceAddress>& candidates);

// The system's interfaces, read at the time of the call. Never an unbound socket's
// address nor what the host name maps to (often 127.0.1.1).
QList<InterfaceAddress> systemInterfaceAddresses();
LocalInterface findLocalInterface();
