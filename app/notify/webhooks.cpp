#include "notify/webhooks.h"

#include "core/logwriter.h"
#include "core/records.h"
#include "notify/webhookurls.h"
#include "pluginhost/api/secretstore.h"
#include "settings/appsettings.h"

#include <QCoreApplication>
#include <QUuid>

#include <utility>

const QString Webhooks::SecretKey = QStringLiteral("webhook-secret");

Webhooks::Webhooks(LogWriter& log, AppSettings& settings, SecretStore& secrets)
    : m_log(log), m_settings(settings), m_secrets(secrets), m_sender(log)
{
    m_sender.setUserAgent("Quorvel-Webhook/" + QCoreApplication::applicationVersion().toLatin1());
}

void Webhooks::hostStateChanged(const HostRecord& host, qint32 previousState)
{
    // Not knowing a host's state for a while (its relay reconnecting, the broker away) is no change of
    // the host: the receivers hear of it only when the state known after differs from the one before.
    const QString key = host.macAddress.isEmpty() ? host.hostName : host.macAddress;
    if (host.state == StateUnknown) {
        if (previousState != StateUnknown)
            m_knownBeforeUnknown.insert(key, previousState);
        return;
    }
    if (previousState == StateUnknown) {
        const auto known = m_knownBeforeUnknown.constFind(key);
        if (known != m_knownBeforeUnknown.cend()) {
            previousState = *known;
            m_knownBeforeUnknown.erase(known);
            if (previousState == host.state)
                return;
        }
    }
    post(webhookEventOf(WebhookEvent::Kind::State, host, previousState, QDateTime::currentDateTimeUtc()));
}

void Webhooks::hostWoken(const HostRecord& host, qint32 previousState)
{
    post(webhookEventOf(WebhookEvent::Kind::Wake, host, previousState, QDateTime::currentDateTimeUtc()));
}

void Webhooks::post(const WebhookEvent& event)
{
    if (m_settings.webhookUrls.trimmed().isEmpty())
        return;
    const WebhookUrls urls = parseWebhookUrls(m_settings.webhookUrls);
    if (!urls.refused.isEmpty() && m_refusedLogged != m_settings.webhookUrls) {
        m_refusedLogged = m_settings.webhookUrls;
        for (const QString& word : urls.refused) {
            const QUrl url(word);
            m_log.warning(QStringLiteral("Webhook ") + webhookOrigin(url) + QStringLiteral(" is not used: ") +
                          whyWebhookUrlRefused(url));
        }
    }
    if (urls.accepted.isEmpty())
        return;
    if (m_secret) {
        send(urls.accepted, event);
        return;
    }
    // The secret is read once, without waiting; the events wait for it in order (a bounded number,
    // as the sender's queues are).
    if (m_waiting.size() >= MaxWaitingEvents)
        m_waiting.removeFirst();
    m_waiting.append({urls.accepted, event});
    if (m_waiting.size() == 1 && !m_reading) {
        m_reading = true;
        m_secrets.readSecretAsync(
            SecretKey, [this, alive = std::weak_ptr<char>(m_alive)](const SecretStore::Result& read) {
                if (alive.lock())
                    takeSecret(read);
            });
    }
}

void Webhooks::takeSecret(const SecretStore::Result& read)
{
    m_reading = false;
    if (read.status == SecretStore::Status::Unavailable)
        m_log.warning(QStringLiteral("Webhooks go out unsigned: the secret store cannot be read (") +
                      read.error + QLatin1Char(')'));
    // A secret stored on the options page while the read ran is the newer one.
    if (!m_secret)
        m_secret = read.status == SecretStore::Status::Ok ? read.secret.toUtf8() : QByteArray();
    const QList<Waiting> waiting = std::exchange(m_waiting, {});
    for (const Waiting& entry : waiting)
        send(entry.receivers, entry.event);
}

void Webhooks::send(const QList<QUrl>& receivers, const WebhookEvent& event)
{
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QByteArray body = webhookBody(event, id);
    m_sender.send(receivers, webhookEventName(event.kind), id, body,
                  m_secret->isEmpty() ? QByteArray() : webhookSignature(body, *m_secret));
}

QString Webhooks::receiversText() const
{
    // simplified() leaves single spaces between the addresses, so each ends up on a line of its
    // own.
    return m_settings.webhookUrls.simplified().replace(QLatin1Char(' '), QLatin1Char('\n'));
}

bool Webhooks::storeOptions(const QString& receivers, const QString& newSecret, bool removeSecret,
                            QString* error)
{
    if (removeSecret || !newSecret.isEmpty()) {
        const SecretStore::Result stored =
            removeSecret ? m_secrets.deleteSecret(SecretKey) : m_secrets.writeSecret(SecretKey, newSecret);
        if (stored.status == SecretStore::Status::Unavailable) {
            *error = stored.error;
            return false;
        }
        m_secret = removeSecret ? QByteArray() : newSecret.toUtf8();
    }
    m_settings.webhookUrls = receivers.simplified();
    return true;
}
