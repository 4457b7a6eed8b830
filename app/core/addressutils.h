#pragma once

#include <QString>

struct Services;

// Checks and conversions of dotted IPv4 addresses, the subnet-mask guess and
// the forward look-up of a name (module modMain).

// The address in network byte order read as a little-endian signed value; 0 for anything not a dotted quad.
qint32 addressToNumber(Services& services, const QString& address);
bool isValidIpAddress(Services& services, const QString& ipAddress, bool allowLastZero);
// Whether the text is an IPv6 address ("2001:db8::11", "fe80::1%eth0", "::ffff:192.0.2.1").
bool isIpv6Address(const QString& text);
QString subnetAddressOf(Services& services, const QString& ipAddress, const QString& subnetMask);
QString guessSubnetMask(Services& services, const QString& ipAddress);
// First IPv4 address of a name (empty: the local computer); empty on failure with `error` set.
QString resolveIpAddress(Services& services, const QString& host, QString& error);
bool socketsInitialize(Services& services, QString& error);
void socketsCleanup(Services& services);

// The leading number of a text, as the address checks read their groups:
// blanks, an optional sign and digits; 0 when there is none.
qint64 leadingNumber(QStringView text, bool* overflow = nullptr);
