#pragma once

#include "pluginhost/api/secretstore.h"

#include <QEventLoop>
#include <QHash>
#include <QObject>
#include <QTimer>

// A secret store in memory that answers only after a pause, as the desktop's store does over
// D-Bus: the asynchronous read from the event loop, the blocking read in an event loop of its own
// (as KeychainSecretStore's does), so that code which reads blocking on a request path meets
// what the real store does to it.
class SlowSecretStore : public SecretStore
{
public:
    explicit SlowSecretStore(int delayMs = 20) : m_delayMs(delayMs) {}

    QHash<QString, QString> secrets;
    bool available = true;
    int reads = 0;

    Result readSecret(const QString& key) override
    {
        QEventLoop wait;
        QTimer::singleShot(m_delayMs, &wait, &QEventLoop::quit);
        wait.exec();
        return answer(key);
    }
    Result writeSecret(const QString& key, const QString& secret) override
    {
        if (!available)
            return {Status::Unavailable, {}, QStringLiteral("no store")};
        secrets.insert(key, secret);
        return {Status::Ok, {}, {}};
    }
    Result deleteSecret(const QString& key) override
    {
        if (!available)
            return {Status::Unavailable, {}, QStringLiteral("no store")};
        return {secrets.remove(key) ? Status::Ok : Status::NotFound, {}, {}};
    }
    void readSecretAsync(const QString& key, ReadDone done) override
    {
        // What the store holds when the answer leaves, as a real store would read it then.
        QTimer::singleShot(m_delayMs, &m_answers, [this, key, done] { done(answer(key)); });
    }

private:
    Result answer(const QString& key)
    {
        ++reads;
        if (!available)
            return {Status::Unavailable, {}, QStringLiteral("no store")};
        if (!secrets.contains(key))
            return {Status::NotFound, {}, QStringLiteral("not found")};
        return {Status::Ok, secrets.value(key), {}};
    }

    int m_delayMs;
    QObject m_answers; // no answer after the store has gone
};
