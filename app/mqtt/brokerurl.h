#pragma once

#include <QString>

#include <optional>

// Where a broker is: `mqtt://HOST[:PORT]` (plain, port 1883) or `mqtts://HOST[:PORT]` (TLS, port 8883).
// An IPv6 address goes in brackets. A user name may precede the host (`mqtt://user@host`); a password
// in the address is refused, because an address ends up on command lines and in logs.
struct BrokerUrl
{
    QString host;
    quint16 port = 1883;
    bool tls = false;
    QString userName;

    static std::optional<BrokerUrl> parse(const QString& text, QString* error = nullptr);
    // The address again, without the user name: what log lines show.
    QString display() const;
};
