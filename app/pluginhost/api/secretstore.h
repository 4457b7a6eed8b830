#pragma once

#include <QString>

// Passwords of the plug-ins, kept in the desktop's secret store; never in a
// settings file, a log or a child's command line. Calls block until the
// store has answered.
class SecretStore
{
public:
    enum class Status
    {
        Ok,
        NotFound,
        // No store can be reached (no desktop session) or it refused.
        Unavailable,
    };

    struct Result
    {
        Status status = Status::Unavailable;
        QString secret; // only for a found secret
        QString error;  // why, when not Ok
    };

    virtual ~SecretStore() = default;

    virtual Result readSecret(const QString& key) = 0;
    virtual Result writeSecret(const QString& key, const QString& secret) = 0;
    virtual Result deleteSecret(const QString& key) = 0;
};
