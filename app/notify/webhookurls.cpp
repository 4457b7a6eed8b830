/*
 * Sorts typed receiver addresses into accepted and refused ones, and shortens an address for the
 * log. whyWebhookUrlRefused() holds the rule, and parseWebhookUrls() applies it to each word.
 */
#include "notify/webhookurls.h"

#include <QHostAddress>
#include <QRegularExpression>

namespace {
bool isLoopbackHost(const QString& host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    // Only numeric addresses parse here; other host names give a null address, and no lookup is
    // made.
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}
} // namespace

QString whyWebhookUrlRefused(const QUrl& url)
{
    // A bare host name typed without a scheme is parsed as a path, so its host is empty.
    if (!url.isValid() || url.host().isEmpty())
        return QStringLiteral("not a web address");
    // Checked before the scheme, so https does not excuse it.
    if (!url.userInfo().isEmpty())
        return QStringLiteral("a user name or password in the address");
    if (url.scheme() == QLatin1String("https"))
        return {};
    if (url.scheme() == QLatin1String("http") && isLoopbackHost(url.host()))
        return {};
    if (url.scheme() == QLatin1String("http"))
        return QStringLiteral("plain http to another machine (use https)");
    return QStringLiteral("not an https address");
}

WebhookUrls parseWebhookUrls(const QString& text)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    WebhookUrls urls;
    for (const QString& word : text.split(blanks, Qt::SkipEmptyParts)) {
        const QUrl url(word, QUrl::StrictMode);
        if (whyWebhookUrlRefused(url).isEmpty()) {
            // A repeated address is left out of both lists.
            if (!urls.accepted.contains(url))
                urls.accepted.append(url);
        } else {
            urls.refused.append(word);
        }
    }
    return urls;
}

QString webhookOrigin(const QUrl& url)
{
    return url.adjusted(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment)
        .toString();
}
