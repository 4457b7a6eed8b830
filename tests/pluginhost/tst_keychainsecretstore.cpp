/*
 * Takes one secret through write, read, overwrite and delete in the desktop keyring; each step
 * relies on what the one before it left there, so the order matters.
 */
#include "pluginhost/keychainsecretstore.h"

#include <QTest>
#include <QUuid>

// The secret store against a real keyring (see with-keyring.sh): a private
// D-Bus session with an unlocked GNOME keyring.
class TestKeychainSecretStore : public QObject
{
    Q_OBJECT

    QString m_key =
        QStringLiteral("WinShutdownSettings/") + QUuid::createUuid().toString(QUuid::WithoutBraces);

private slots:
    // The key ends in a fresh UUID, so runs do not meet each other's entries. A check that fails
    // returns at once, which leaves the secret in the keyring.
    void storesReadsAndDeletesASecret()
    {
        KeychainSecretStore store(QStringLiteral("QuorvelTest"));
        SecretStore::Result result = store.writeSecret(m_key, QStringLiteral("pa ss=wörd;%"));
        QVERIFY2(result.status == SecretStore::Status::Ok, qPrintable(result.error));

        result = store.readSecret(m_key);
        QVERIFY2(result.status == SecretStore::Status::Ok, qPrintable(result.error));
        QCOMPARE(result.secret, QStringLiteral("pa ss=wörd;%"));

        // Another store (another service) does not see it.
        QVERIFY(KeychainSecretStore(QStringLiteral("OtherService")).readSecret(m_key).status ==
                SecretStore::Status::NotFound);

        // Writing to a key that already exists has to replace its secret, not fail or keep the
        // first one.
        QVERIFY(store.writeSecret(m_key, QStringLiteral("second")).status == SecretStore::Status::Ok);
        QCOMPARE(store.readSecret(m_key).secret, QStringLiteral("second"));

        QVERIFY(store.deleteSecret(m_key).status == SecretStore::Status::Ok);
        result = store.readSecret(m_key);
        QVERIFY(result.status == SecretStore::Status::NotFound);
        QVERIFY(result.secret.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestKeychainSecretStore)
#include "tst_keychainsecretstore.moc"
