#pragma once

#include <QList>
#include <QString>

#include <optional>

// An IPv4 network written as "A.B.C.D/N".
struct Ipv4Subnet
{
    quint32 network = 0;
    quint32 mask = 0;

    // The host bits of the address are cleared ("10.0.2.7/24" is 10.0.2.0/24).
    static std::optional<Ipv4Subnet> parse(const QString& text);
    bool contains(quint32 address) const { return (address & mask) == network; }
    // False for anything but an IPv4 address in dotted form.
    bool contains(const QString& address) const;
    QString text() const;
    bool operator==(const Ipv4Subnet&) const = default;
};

// The dotted IPv4 address as a number; nothing for a name or anything else.
std::optional<quint32> parseIpv4(const QString& text);
bool anySubnetContains(const QList<Ipv4Subnet>& subnets, const QString& address);
