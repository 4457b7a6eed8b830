#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

struct HostRecord;

// One event a webhook tells its receivers: a host changed state, or a host was woken.
struct WebhookEvent
{
    enum class Kind
    {
        State,
        Wake,
    };
    Kind kind = Kind::State;
    QString name;
    QString ip;
    QString mac;
    qint32 state = 0;
    qint32 previousState = 0;
    QDateTime time; // UTC
};

// The word of an event kind, in the body and the X-Quorvel-Event header.
QByteArray webhookEventName(WebhookEvent::Kind kind);

WebhookEvent webhookEventOf(WebhookEvent::Kind kind, const HostRecord& host, qint32 previousState,
                            const QDateTime& time);

// The JSON body: {"event","delivery","time","name","ip","mac","state","previous"}; states as
// the web API spells them, the time as ISO 8601 UTC with milliseconds.
QByteArray webhookBody(const WebhookEvent& event, const QString& deliveryId);

// "sha256=" and the lower-case hex HMAC-SHA256 of the body under the secret.
QByteArray webhookSignature(const QByteArray& body, const QByteArray& secret);
