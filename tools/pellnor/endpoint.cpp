#include "endpoint.h"

using namespace Qt::Literals::StringLiterals;

std::optional<QUrl> wsmanEndpoint(const QString& computer, QString* problem)
{
    const QString text = computer.trimmed();
    QUrl url;
    if (text.contains("://"_L1)) {
        url = QUrl(text, QUrl::StrictMode);
    } else if (text.count(u':') > 1 && !text.startsWith(u'[')) {
        // A bare IPv6 address: its colons are not a port.
        url.setScheme(u"https"_s);
        url.setHost(text, QUrl::StrictMode);
    } else {
        url = QUrl(u"https://"_s + text, QUrl::StrictMode);
    }

    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty())
        *problem = u"not a computer name or address: %1"_s.arg(text);
    else if (scheme != "https"_L1 && scheme != "http"_L1)
        *problem = u"only https (or http when asked for) is spoken, not %1"_s.arg(url.scheme());
    else if (!url.userInfo().isEmpty())
        *problem = u"the computer's address must not carry a user or password"_s;
    else if (url.hasQuery() || url.hasFragment())
        *problem = u"the computer's address must not carry a query or fragment"_s;
    else
        problem->clear();
    if (!problem->isEmpty())
        return std::nullopt;

    url.setScheme(scheme);
    if (url.port() == -1)
        url.setPort(scheme == "https"_L1 ? WsmanHttpsPort : WsmanHttpPort);
    if (url.path().isEmpty() || url.path() == "/"_L1)
        url.setPath(u"/wsman"_s);
    return url;
}
