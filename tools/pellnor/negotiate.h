#pragma once

#include <QByteArray>
#include <QString>

// The first token of HTTP Negotiate (SPNEGO over Kerberos) for the service "HTTP" on `host`, made
// from the caller's own Kerberos ticket: no password is involved. Empty, with `problem` set, when
// the caller has no ticket or no key for that service can be had.
QByteArray negotiateToken(const QString& host, QString* problem);
