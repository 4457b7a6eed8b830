#pragma once

#include <QByteArray>
#include <QString>

// The SecureOn password of a network card, sent after the magic packet's
// sixteen MAC repetitions. It is a secret: kept in the secret store under
// secureOnSecretKey(), never in a hosts file, a log or a command line.

// Six bytes written like a MAC address ("01:23:45:67:89:AB", also with "-" or
// no separators), or four bytes written like an IPv4 address ("192.168.1.10").
// False for any other text; the empty text is no password (true, `bytes` empty).
bool parseSecureOnPassword(const QString& text, QByteArray& bytes);

// The stored form of the bytes: "01:23:45:67:89:AB" or "192.168.1.10"; empty for other lengths.
QString formatSecureOnPassword(const QByteArray& bytes);

// The secret store's key of a card's password: by MAC address, so that the password follows the card
// whatever its host is called. Any notation of the same MAC gives the same key.
QString secureOnSecretKey(const QString& macAddress);
