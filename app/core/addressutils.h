#pragma once

#include <QString>

struct Services;

// Checks and conversions of dotted IPv4 addresses, the subnet-mask guess and
// the forward look-up of a name (module modMain).

// The address in network byte order read as a little-endian signed value; 0 for anything not a dotted quad.
qint32 AddressStringToLong(Services& services, const QString& address);
bool IsValidIp(Services& services, const QString& sIP, bool allowLastZero);
QString fGetSubnetAddress(Services& services, const QString& IPAddress, const QString& SubnetMask);
QString fGuessSubnetMaskFromIp(Services& services, const QString& sIpAddress);
// First IPv4 address of a name (empty: the local computer); empty on failure with `error` set.
QString GetIPAddress(Services& services, const QString& sHost, QString& error);
bool SocketsInitialize(Services& services, QString& error);
void SocketsCleanup(Services& services);

// The leading number of a text, as the address checks read their groups:
// blanks, an optional sign and digits; 0 when there is none.
qint64 leadingNumber(QStringView text, bool* overflow = nullptr);
