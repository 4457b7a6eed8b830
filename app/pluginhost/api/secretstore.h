#pragma once

#include <QString>

#include <functional>

// Passwords of the plug-ins, kept in the desktop's secret store; never in a
// settings file, a log or a child's command line. readSecret, writeSecret and
// deleteSecret block until the store has answered (they run the event loop
// meanwhile), so they belong in dialogs only; a request, a timer or a message
// reads through readSecretAsync.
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

    using ReadDone = std::function<void(const Result& result)>;

    virtual ~SecretStore() = default;

    virtual Result readSecret(const QString& key) = 0;
    virtual Result writeSecret(const QString& key, const QString& secret) = 0;
    virtual Result deleteSecret(const QString& key) = 0;

    // Reads without waiting: `done` gets the answer from the event loop. A store that has the
    // answer at hand (one in memory) may call it before this returns. Never called once the store
    // is gone.
    virtual void readSecretAsync(const QString& key, ReadDone done) { done(readSecret(key)); }
};
