#pragma once

#include <QByteArray>

// The server's side of HTTP Negotiate: checks a client's first SPNEGO token against the service
// keys of the keytab in KRB5_KTNAME. The client's principal ("admin@REALM"), or empty when the
// token is not accepted.
QByteArray acceptNegotiateToken(const QByteArray& token);
