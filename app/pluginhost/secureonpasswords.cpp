#include "pluginhost/secureonpasswords.h"

#include "core/logwriter.h"
#include "core/secureon.h"
#include "pluginhost/api/secretstore.h"

SecureOnPasswords::SecureOnPasswords(SecretStore& store, LogWriter& log) : m_store(store), m_log(log) {}

QByteArray SecureOnPasswords::passwordFor(const QString& macAddress)
{
    const QString key = secureOnSecretKey(macAddress);
    if (const auto known = m_known.constFind(key); known != m_known.cend())
        return *known;
    if (m_unavailable)
        return {};
    const SecretStore::Result result = m_store.readSecret(key);
    QByteArray bytes;
    switch (result.status) {
    case SecretStore::Status::Ok:
        if (!parseSecureOnPassword(result.secret, bytes))
            m_log.warning(QStringLiteral("The stored SecureOn password of %1 is not valid; it is not sent.")
                              .arg(macAddress));
        break;
    case SecretStore::Status::NotFound:
        break;
    case SecretStore::Status::Unavailable:
        // Without a store (no desktop session) no card has a password this run.
        m_unavailable = true;
        // Said once a run where it is seen (cron, ssh, systemd): a card that needs its password
        // will not wake.
        m_log.warning(QStringLiteral("SecureOn passwords cannot be read (%1); this run sends magic packets "
                                     "without them, so cards that need their password will not wake.")
                          .arg(result.error));
        return {};
    }
    m_known.insert(key, bytes);
    return bytes;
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
    const SecretStore::Result result =
        bytes.isEmpty() ? m_store.deleteSecret(key) : m_store.writeSecret(key, formatSecureOnPassword(bytes));
    if (result.status == SecretStore::Status::Unavailable ||
        (result.status == SecretStore::Status::NotFound && !bytes.isEmpty())) {
        if (error)
            *error = QStringLiteral("The SecureOn password could not be stored: ") + result.error;
        return false;
    }
    m_known.insert(key, bytes);
    m_log.info(bytes.isEmpty() ? QStringLiteral("The SecureOn password of %1 was removed.").arg(macAddress)
                               : QStringLiteral("The SecureOn password of %1 was stored.").arg(macAddress));
    return true;
}
