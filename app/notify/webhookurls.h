#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

// The receivers of the webhooks, as the setting lists them: addresses separated by blanks or
// line breaks. Only https, or http to this machine's loopback; never with a user name or
// password in the address (the signing secret lives in the secret store instead).
struct WebhookUrls
{
    QList<QUrl> accepted;
    QStringList refused; // the words that are no acceptable address, as typed
};

WebhookUrls parseWebhookUrls(const QString& text);

// Why an address is refused; empty when it is acceptable.
QString whyWebhookUrlRefused(const QUrl& url);

// Scheme, host and port only: receivers such as chat services carry their key in the path or the
// query, so only this part goes into the log.
QString webhookOrigin(const QUrl& url);
