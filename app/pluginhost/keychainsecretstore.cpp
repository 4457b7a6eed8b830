#include "pluginhost/keychainsecretstore.h"

#include <qt6keychain/keychain.h>

#include <QEventLoop>

namespace {
SecretStore::Result resultOf(const QKeychain::Job& job)
{
    SecretStore::Result result;
    switch (job.error()) {
    case QKeychain::NoError:
        result.status = SecretStore::Status::Ok;
        return result;
    case QKeychain::EntryNotFound:
        result.status = SecretStore::Status::NotFound;
        break;
    default:
        result.status = SecretStore::Status::Unavailable;
        break;
    }
    result.error = job.errorString();
    return result;
}

// Runs a job to its end; the store answers asynchronously over D-Bus.
SecretStore::Result finish(QKeychain::Job& job)
{
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job.start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    return resultOf(job);
}
} // namespace

KeychainSecretStore::KeychainSecretStore(QString service) : m_service(std::move(service)) {}

SecretStore::Result KeychainSecretStore::readSecret(const QString& key)
{
    QKeychain::ReadPasswordJob job(m_service);
    job.setKey(key);
    Result result = finish(job);
    // The job still exists after finish(), so its text can be fetched here.
    if (result.status == Status::Ok)
        result.secret = job.textData();
    return result;
}

SecretStore::Result KeychainSecretStore::writeSecret(const QString& key, const QString& secret)
{
    QKeychain::WritePasswordJob job(m_service);
    job.setKey(key);
    job.setTextData(secret);
    return finish(job);
}

SecretStore::Result KeychainSecretStore::deleteSecret(const QString& key)
{
    QKeychain::DeletePasswordJob job(m_service);
    job.setKey(key);
    return finish(job);
}

void KeychainSecretStore::readSecretAsync(const QString& key, ReadDone done)
{
    auto* job = new QKeychain::ReadPasswordJob(m_service);
    job->setKey(key);
    job->setInsecureFallback(false);
    // Deletes itself once it has answered; never before, as the backend's callback holds it.
    job->setAutoDelete(true);
    QObject::connect(job, &QKeychain::Job::finished, job,
                     [job, alive = std::weak_ptr<char>(m_alive), done = std::move(done)] {
                         if (!alive.lock())
                             return;
                         Result result = resultOf(*job);
                         if (result.status == Status::Ok)
                             result.secret = job->textData();
                         done(result);
                     });
    job->start();
}
