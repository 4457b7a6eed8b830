#pragma once

#include "pluginhost/api/secretstore.h"

#include <memory>

// The desktop's secret store through QtKeychain (the Secret Service on
// Linux, the credential store on Windows), with no plain-text fallback: where
// no store runs, every call answers Unavailable.
class KeychainSecretStore : public SecretStore
{
public:
    explicit KeychainSecretStore(QString service = QStringLiteral("Quorvel"));

    Result readSecret(const QString& key) override;
    Result writeSecret(const QString& key, const QString& secret) override;
    Result deleteSecret(const QString& key) override;
    void readSecretAsync(const QString& key, ReadDone done) override;

private:
    QString m_service;
    // A read still running when the store goes ends on its own (the keychain's backend holds the
    // job until it answers) but tells nobody.
    std::shared_ptr<char> m_alive = std::make_shared<char>();
};
