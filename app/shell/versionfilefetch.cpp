/*
 * Downloads one small file over https into memory and reports the result through a single
 * finished() signal. Redirects, the announced size, the received bytes and the timer each have a
 * check that can call fail(), which aborts the reply; the abort and a normal end both arrive in
 * onFinished(), the one place that emits the result. m_reply doubles as the "running" flag, and
 * m_error holds the first reason for a failure.
 */
#include "shell/versionfilefetch.h"

#include <QNetworkReply>

namespace {
bool isHttps(const QUrl& address)
{
    return address.isValid() && address.scheme() == QLatin1String("https") && !address.host().isEmpty();
}
} // namespace

VersionFileFetch::VersionFileFetch(QObject* parent) : QObject(parent)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this,
            [this] { fail(QStringLiteral("no complete answer within %1 s").arg(m_timeLimitMs / 1000.0)); });
}

bool VersionFileFetch::fetch(const QUrl& address)
{
    if (m_reply || !isHttps(address))
        return false;
    m_bytes.clear();
    m_error.clear();

    QNetworkRequest request(address);
    request.setSslConfiguration(m_tls ? *m_tls : QSslConfiguration::defaultConfiguration());
    // With this policy Qt waits at each redirect until redirectAllowed() is emitted, which gives
    // the handler below the chance to look at the target first.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    m_reply = m_network.get(request);
    // Bytes are taken off the socket only as fast as they are counted here.
    m_reply->setReadBufferSize(16 * 1024);

    connect(m_reply, &QNetworkReply::redirected, this, [this](const QUrl& target) {
        if (isHttps(target))
            emit m_reply->redirectAllowed();
        else
            fail(QStringLiteral("redirect to %1 refused: only https is followed")
                     .arg(target.toDisplayString(QUrl::RemoveUserInfo)));
    });
    connect(m_reply, &QNetworkReply::metaDataChanged, this, [this] {
        const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
        // Ends an oversized download before its body is read; a server that announces no length is
        // caught by the count in readyRead.
        if (length.isValid() && length.toLongLong() > maxBytes)
            fail(QStringLiteral("the version file is larger than %1 bytes (%2 announced)")
                     .arg(maxBytes)
                     .arg(length.toLongLong()));
    });
    connect(m_reply, &QNetworkReply::readyRead, this, [this] {
        // Asks for one byte more than is allowed, so that too much can be told from exactly
        // enough: with 65530 bytes held, at most 7 are read, and a total of 65537 is over the
        // limit of 65536.
        m_bytes += m_reply->read(maxBytes + 1 - m_bytes.size());
        if (m_bytes.size() > maxBytes)
            fail(QStringLiteral("the version file is larger than %1 bytes").arg(maxBytes));
    });
    connect(m_reply, &QNetworkReply::finished, this, &VersionFileFetch::onFinished);
    // Started once for the whole transfer, so redirects and a slow trickle of data do not extend
    // the limit.
    m_timer.start(m_timeLimitMs);
    return true;
}

void VersionFileFetch::fail(const QString& error)
{
    // The first reason stays; a later one, or a timeout after the end, changes nothing.
    if (!m_reply || !m_error.isEmpty())
        return;
    m_error = error;
    // onFinished() runs inside this call and clears m_reply, so a handler must not use m_reply
    // after fail().
    m_reply->abort(); // finishes the reply at once
}

void VersionFileFetch::onFinished()
{
    QNetworkReply* reply = m_reply;
    // Cleared before the signal goes out, so isRunning() already answers false to its receivers.
    m_reply = nullptr;
    m_timer.stop();
    // The reply is still emitting its signal here, so it must not be deleted directly.
    reply->deleteLater();
    if (m_error.isEmpty() && reply->error() == QNetworkReply::NoError) {
        // Takes what arrived since the last readyRead, under the same limit.
        m_bytes += reply->read(maxBytes + 1 - m_bytes.size());
        if (m_bytes.size() > maxBytes)
            m_error = QStringLiteral("the version file is larger than %1 bytes").arg(maxBytes);
    }
    // An own reason goes before Qt's text, which after an abort would only say that the operation
    // was cancelled.
    if (m_error.isEmpty() && reply->error() != QNetworkReply::NoError)
        m_error = reply->errorString();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (m_error.isEmpty() && status != 200)
        m_error = QStringLiteral("HTTP status %1").arg(status);
    if (!m_error.isEmpty()) {
        m_bytes.clear();
        emit finished(false, {}, m_error);
        return;
    }
    emit finished(true, m_bytes, {});
}
