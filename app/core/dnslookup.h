#pragma once

#include <QString>

struct Services;

// The reverse look-up group (module modDNS).
void StartDnsLookup(Services& services);
bool IsDottedQuad(Services& services, const QString& text);
qint32 DottedQuadToLong(Services& services, const QString& text);
// The host name of an address; the text unchanged when it is no address or has no name.
QString ReverseLookup(Services& services, const QString& text);
