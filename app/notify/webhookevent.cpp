/*
 * Builds what a webhook delivery consists of: the event taken from a host record, its JSON body
 * and the signature over that body. The functions keep no state.
 */
#include "notify/webhookevent.h"

#include "core/records.h"
#include "core/statetexts.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageAuthenticationCode>

QByteArray webhookEventName(WebhookEvent::Kind kind)
{
    return kind == WebhookEvent::Kind::Wake ? QByteArrayLiteral("wake") : QByteArrayLiteral("state");
}

WebhookEvent webhookEventOf(WebhookEvent::Kind kind, const HostRecord& host, qint32 previousState,
                            const QDateTime& time)
{
    // The values follow the order of WebhookEvent's fields; name, ip and mac are all strings, so a
    // swap would still compile.
    return {kind, host.hostName, host.ipAddress, host.macAddress, host.state, previousState, time.toUTC()};
}

QByteArray webhookBody(const WebhookEvent& event, const QString& deliveryId)
{
    // QJsonObject sorts its keys, so the body begins with "delivery" whatever the order here.
    const QJsonObject body{
        {QStringLiteral("event"), QString::fromLatin1(webhookEventName(event.kind))},
        {QStringLiteral("delivery"), deliveryId},
        {QStringLiteral("time"), event.time.toUTC().toString(Qt::ISODateWithMs)},
        {QStringLiteral("name"), event.name},
        {QStringLiteral("ip"), event.ip},
        {QStringLiteral("mac"), event.mac},
        {QStringLiteral("state"), stateKeyword(event.state)},
        {QStringLiteral("previous"), stateKeyword(event.previousState)},
    };
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

QByteArray webhookSignature(const QByteArray& body, const QByteArray& secret)
{
    // The signature covers the exact bytes of the body, so the same array must be sent, not one
    // serialized again.
    return "sha256=" + QMessageAuthenticationCode::hash(body, secret, QCryptographicHash::Sha256).toHex();
}
