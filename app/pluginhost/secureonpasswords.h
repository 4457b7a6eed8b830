#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

class LogWriter;
class SecretStore;

// The SecureOn passwords of the network cards, in the secret store by MAC
// address (secureOnSecretKey). Each card's password is read from the store once
// per run; a store that cannot be reached is asked once, and wakes then go
// without passwords. The password itself never reaches the log.
class SecureOnPasswords
{
public:
    SecureOnPasswords(SecretStore& store, LogWriter& log);

    // The password's bytes (4 or 6), empty when the card has none or the store cannot be reached.
    QByteArray passwordFor(const QString& macAddress);
    bool hasPassword(const QString& macAddress) { return !passwordFor(macAddress).isEmpty(); }

    // Stores a card's password as typed (see parseSecureOnPassword); the empty text removes it. False,
    // with `error`, for a text that is no password or when the store refused.
    bool setPassword(const QString& macAddress, const QString& text, QString* error = nullptr);

private:
    SecretStore& m_store;
    LogWriter& m_log;
    QHash<QString, QByteArray> m_known; // by secret key; an empty value: the card has none
    bool m_unavailable = false;
};
