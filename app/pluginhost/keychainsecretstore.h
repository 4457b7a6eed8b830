#pragma once

#include "pluginhost/api/secretstore.h"

#include <QObject>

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
    // The parent of the reads still running: they go with the store, and never answer after it.
    QObject m_reads;
};
