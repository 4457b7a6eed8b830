/*
 * Checks a broker address step by step and fills a BrokerUrl, or gives the first reason for
 * refusing it. The display form is built back from the checked fields, so it always shows the
 * port.
 */
#include "mqtt/brokerurl.h"

#include <QHostAddress>
#include <QUrl>

std::optional<BrokerUrl> BrokerUrl::parse(const QString& text, QString* error)
{
    const auto fail = [error](const QString& why) -> std::optional<BrokerUrl> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return fail(QStringLiteral("the broker address is not mqtt://HOST[:PORT] or mqtts://HOST[:PORT]"));
    BrokerUrl broker;
    const QString scheme = url.scheme().toLower();
    if (scheme == u"mqtts")
        broker.tls = true;
    else if (scheme != u"mqtt")
        return fail(QStringLiteral("the broker address must start with mqtt:// or mqtts://"));
    if (!url.password().isEmpty())
        return fail(QStringLiteral("the broker address must not carry a password; give it in the settings' "
                                   "secret store or a password file"));
    if ((!url.path().isEmpty() && url.path() != u"/") || url.hasQuery() || url.hasFragment())
        return fail(QStringLiteral("the broker address has a path, query or fragment"));
    broker.host = url.host();
    broker.port = quint16(url.port(broker.tls ? 8883 : 1883));
    if (broker.port == 0)
        return fail(QStringLiteral("the broker port must be 1 to 65535"));
    broker.userName = url.userName();
    return broker;
}

QString BrokerUrl::display() const
{
    const bool v6 = QHostAddress(host).protocol() == QAbstractSocket::IPv6Protocol;
    return (tls ? QStringLiteral("mqtts://") : QStringLiteral("mqtt://")) +
           (v6 ? QLatin1Char('[') + host + QLatin1Char(']') : host) + QLatin1Char(':') +
           QString::number(port);
}
