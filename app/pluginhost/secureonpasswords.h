#pragma once

#include "pluginhost/api/secretstore.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class LogWriter;

// The SecureOn passwords of the network cards, in the secret store by MAC
// address (secureOnSecretKey). Each card's password is read from the store once
// per run, without waiting for it: a wake, a request or a timer never runs an
// event loop of its own here. A store that cannot be reached is asked once, and
// wakes then go without passwords. The password itself never reaches the log.
class SecureOnPasswords
{
public:
    SecureOnPasswords(SecretStore& store, LogWriter& log);

    // The password's bytes (4 or 6; empty when the card has none or the store cannot be reached)
    // when they are known now. Else nothing: the store is asked, and `known` runs once it has
    // answered, from the event loop, never before this returns (unless this object is gone).
    std::optional<QByteArray> passwordFor(const QString& macAddress, std::function<void()> known);
    // Whether the card has a password, told to `answer` at once when known, else once the store answered.
    void findOutHasPassword(const QString& macAddress, std::function<void(bool has)> answer);

    // Stores a card's password as typed (see parseSecureOnPassword); the empty text removes it. False,
    // with `error`, for a text that is no password or when the store refused. Waits for the store:
    // for the host properties' OK only.
    bool setPassword(const QString& macAddress, const QString& text, QString* error = nullptr);

private:
    std::optional<QByteArray> knownPassword(const QString& key) const;
    void take(const QString& key, const QString& macAddress, const SecretStore::Result& result);

    SecretStore& m_store;
    LogWriter& m_log;
    QHash<QString, QByteArray> m_known; // by secret key; an empty value: the card has none
    // By secret key: the cards being read, and who waits for each.
    QHash<QString, QList<std::function<void()>>> m_reading;
    bool m_unavailable = false;
    // Answers of the store that come after this object has gone are dropped.
    std::shared_ptr<char> m_alive = std::make_shared<char>();
};
