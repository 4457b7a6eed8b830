#pragma once

#include <QString>

struct Services;

// The reverse look-up group (module modDNS).
void startDnsLookup(Services& services);
bool isDottedQuad(Services& services, const QString& text);
qint32 dottedQuadToNumber(Services& services, const QString& text);
// The host name of an address; the text unchanged when it is no address or has no name.
QString lookUpName(Services& services, const QString& text);
