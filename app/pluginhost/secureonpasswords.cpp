#include "pluginhost/secureonpasswords.h"

#include "core/logwriter.h"
#include "core/secureon.h"

SecureOnPasswords::SecureOnPasswords(SecretStore& store, LogWriter& log) : m_store(store), m_log(log) {}

std::optional<QByteArray> SecureOnPasswords::knownPassword(const QString& key) const
{
    if (const auto known = m_known.constFind(key); known != m_known.cend())
        return *known;
    if (m_unavailable)
        return QByteArray();
    return std::nullopt;
}

std::optional<QByteArray> SecureOnPasswords::passwordFor(const QString& macAddress,
                                                         std::function<void()> known)
{
    const QString key = secureOnSecretKey(macAddress);
    if (std::optional<QByteArray> password = knownPassword(key))
        return password;
    if (!m_reading.contains(key)) {
        m_reading.insert(key, {});
        m_store.readSecretAsync(key, [this, alive = std::weak_ptr<char>(m_alive), key,
                                      macAddress](const SecretStore::Result& result) {
            if (alive.lock())
                take(key, macAddress, result);
        });
        // A store in memory answers at once.
        if (std::optional<QByteArray> password = knownPassword(key))
            return password;
    }
    m_reading[key].append(std::move(known));
    return std::nullopt;
}

void SecureOnPasswords::findOutHasPassword(const QString& macAddress, std::function<void(bool has)> answer)
{
    const auto has = [this, key = secureOnSecretKey(macAddress)] {
        return !knownPassword(key).value_or(QByteArray()).isEmpty();
    };
    if (passwordFor(macAddress, [has, answer] { answer(has()); }))
        answer(has());
}

void SecureOnPasswords::take(const QString& key, const QString& macAddress, const SecretStore::Result& result)
{
    // A password stored while the read ran is newer than the read's answer.
    if (!m_known.contains(key)) {
        QByteArray bytes;
        switch (result.status) {
        case SecretStore::Status::Ok:
            if (!parseSecureOnPassword(result.secret, bytes))
                m_log.warning(
                    QStringLiteral("The stored SecureOn password of %1 is not valid; it is not sent.")
                        .arg(macAddress));
            m_known.insert(key, bytes);
            break;
        case SecretStore::Status::NotFound:
            m_known.insert(key, bytes);
            break;
        case SecretStore::Status::Unavailable:
            // Without a store (no desktop session) no card has a password this run. Said once a run
            // where it is seen (cron, ssh, systemd): a card that needs its password will not wake.
            if (!m_unavailable)
                m_log.warning(QStringLiteral("SecureOn passwords cannot be read (%1); this run sends magic "
                                             "packets without them, so cards that need their password will "
                                             "not wake.")
                                  .arg(result.error));
            m_unavailable = true;
            break;
        }
    }
    const QList<std::function<void()>> waiting = m_reading.take(key);
    for (const std::function<void()>& known : waiting)
        known();
}

bool SecureOnPasswords::setPassword(const QString& macAddress, const QString& text, QString* error)
{
    QByteArray bytes;
    if (!parseSecureOnPassword(text, bytes)) {
        if (error)
            *error =
                QStringLiteral("A SecureOn password is six bytes written like a MAC address "
                               "(01:23:45:67:89:AB) or four written like an IPv4 address (192.168.1.10).");
        return false;
    }
    const QString key = secureOnSecretKey(macAddress);
    // Text that parses to no bytes means removal. Otherwise the text formatted from the bytes is
    // stored, not the text as typed.
    const SecretStore::Result result =
        bytes.isEmpty() ? m_store.deleteSecret(key) : m_store.writeSecret(key, formatSecureOnPassword(bytes));
    // NotFound is a failure only when writing; when removing, the password is already gone, which
    // is the wanted result.
    if (result.status == SecretStore::Status::Unavailable ||
        (result.status == SecretStore::Status::NotFound && !bytes.isEmpty())) {
        if (error)
            *error = QStringLiteral("The SecureOn password could not be stored: ") + result.error;
        return false;
    }
    // Reached only once the store has accepted the change, so a refused one leaves the cached
    // value as it was.
    m_known.insert(key, bytes);
    m_log.info(bytes.isEmpty() ? QStringLiteral("The SecureOn password of %1 was removed.").arg(macAddress)
                               : QStringLiteral("The SecureOn password of %1 was stored.").arg(macAddress));
    return true;
}
