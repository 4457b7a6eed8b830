#include "wsmanclient.h"

#include "actions.h"
#include "endpoint.h"
#include "negotiate.h"
#include "resultcodes.h"
#include "soapmessages.h"

#include <QEventLoop>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QUuid>

using namespace Qt::Literals::StringLiterals;

namespace {
// An answer to Win32Shutdown is a few hundred bytes; anything far larger is not one.
constexpr qint64 MaxAnswerBytes = 1024 * 1024;

RequestResult failure(quint32 code, const QString& detail)
{
    return {code, resultLine(code), detail};
}

quint32 codeForSslError(const QSslError& error)
{
    switch (error.error()) {
    case QSslError::CertificateExpired:
    case QSslError::CertificateNotYetValid:
        return ResultCode::CertificateExpired;
    case QSslError::HostNameMismatch:
        return ResultCode::CertificateNameMismatch;
    case QSslError::SelfSignedCertificate:
    case QSslError::SelfSignedCertificateInChain:
    case QSslError::UnableToGetLocalIssuerCertificate:
    case QSslError::UnableToGetIssuerCertificate:
    case QSslError::UnableToVerifyFirstCertificate:
    case QSslError::CertificateUntrusted:
        return ResultCode::UntrustedRoot;
    default:
        return ResultCode::CertificateUnknown;
    }
}

QByteArray httpRequest(const QUrl& endpoint, const QByteArray& authorization, const QByteArray& envelope)
{
    QByteArray head = "POST " + endpoint.path(QUrl::FullyEncoded).toLatin1() +
                      " HTTP/1.1\r\nHost: " + endpoint.authority(QUrl::FullyEncoded).toLatin1() +
                      "\r\nContent-Type: application/soap+xml;charset=UTF-8\r\nUser-Agent: pellnor/1.0\r\n"
                      "Connection: close\r\nContent-Length: " +
                      QByteArray::number(envelope.size()) + "\r\n";
    if (!authorization.isEmpty())
        head += "Authorization: " + authorization + "\r\n";
    return head + "\r\n" + envelope;
}
} // namespace

WsmanClient::WsmanClient(ClientSettings settings, QObject* parent)
    : QObject(parent), m_settings(std::move(settings)), m_response(MaxAnswerBytes)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        finish(failure(ResultCode::Timeout,
                       u"no answer within %1 seconds"_s.arg(m_settings.timeoutMs / 1000.0)));
    });
    // Plain http writes once connected; https once the handshake has checked the certificate.
    connect(&m_socket, &QSslSocket::connected, this, [this] {
        if (m_socket.mode() == QSslSocket::UnencryptedMode)
            sendRequest();
    });
    connect(&m_socket, &QSslSocket::encrypted, this, &WsmanClient::sendRequest);
    connect(&m_socket, &QSslSocket::bytesWritten, this, [this](qint64 bytes) {
        if (m_socket.mode() == QSslSocket::UnencryptedMode)
            countWritten(bytes);
    });
    connect(&m_socket, &QSslSocket::encryptedBytesWritten, this, &WsmanClient::countWritten);
    connect(&m_socket, &QSslSocket::readyRead, this, &WsmanClient::readAnswer);
    connect(&m_socket, &QSslSocket::disconnected, this, &WsmanClient::onDisconnected);
    connect(&m_socket, &QSslSocket::errorOccurred, this, &WsmanClient::onError);
    connect(&m_socket, &QSslSocket::sslErrors, this,
            [this](const QList<QSslError>& errors) { m_sslErrors = errors; });
}

void WsmanClient::start(const ShutdownRequest& request)
{
    const std::optional<int> flags = flagsForAction(request.action);
    if (!flags)
        return finish(failure(ResultCode::InvalidParameter, u"unknown action: %1"_s.arg(request.action)));
    QString problem;
    const std::optional<QUrl> endpoint = wsmanEndpoint(request.computer, &problem);
    if (!endpoint)
        return finish(failure(ResultCode::InvalidParameter, problem));
    const bool https = endpoint->scheme() == "https"_L1;
    if (!https && !request.user.isEmpty())
        return finish(failure(ResultCode::InvalidParameter,
                              u"credentials are never sent over plain http; use https (port 5986)"_s));

    // Credentials go with the request itself, so that it is sent once: a user's as Basic (a host
    // that offers Negotiate as well then takes Basic, whether or not the caller has a ticket),
    // without a user the caller's own Kerberos ticket, when there is one.
    QByteArray authorization;
    if (!request.user.isEmpty()) {
        authorization = "Basic " + (request.user + u':' + request.password).toUtf8().toBase64();
    } else if (https) {
        const QByteArray token = negotiateToken(endpoint->host(), &m_negotiateProblem);
        if (!token.isEmpty())
            authorization = "Negotiate " + token.toBase64();
    }
    const QByteArray envelope =
        shutdownEnvelope(*endpoint, *flags, QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    m_request = httpRequest(*endpoint, authorization, envelope);
    m_timer.start(m_settings.timeoutMs);
    if (!https) {
        m_socket.connectToHost(endpoint->host(), quint16(endpoint->port()));
        return;
    }
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    if (!m_settings.caFile.isEmpty()) {
        const QList<QSslCertificate> authorities = QSslCertificate::fromPath(m_settings.caFile);
        if (authorities.isEmpty())
            return finish(failure(ResultCode::FileNotFound,
                                  u"no PEM certificate could be read from %1"_s.arg(m_settings.caFile)));
        tls.addCaCertificates(authorities);
    }
    m_socket.setSslConfiguration(tls);
    m_socket.connectToHostEncrypted(endpoint->host(), quint16(endpoint->port()));
}

void WsmanClient::sendRequest()
{
    m_socket.write(m_request);
}

void WsmanClient::countWritten(qint64 bytes)
{
    m_written += bytes;
}

void WsmanClient::readAnswer()
{
    if (m_done)
        return;
    switch (m_response.feed(m_socket.readAll())) {
    case HttpResponse::State::Incomplete:
        return;
    case HttpResponse::State::Broken:
        return finish(
            failure(ResultCode::BadNetResponse, u"the answer is no HTTP answer or far too large"_s));
    case HttpResponse::State::Complete:
        return finish(answerResult());
    }
}

void WsmanClient::onDisconnected()
{
    if (m_done)
        return;
    readAnswer();
    if (m_done)
        return;
    if (m_response.endOfStream() == HttpResponse::State::Complete)
        return finish(answerResult());
    // A forced shutdown may take the connection down before any answer is written.
    if (m_written >= m_request.size() && !m_response.statusSeen())
        return finish(failure(ResultCode::NetnameDeleted, u"the connection closed after the request"_s));
    if (m_response.statusSeen())
        return finish(failure(ResultCode::BadNetResponse, u"the answer broke off"_s));
    finish(failure(ResultCode::UnexpectedNetError, u"the connection closed before the request was sent"_s));
}

void WsmanClient::onError(QAbstractSocket::SocketError error)
{
    if (m_done)
        return;
    const QString detail = m_socket.errorString();
    switch (error) {
    case QAbstractSocket::RemoteHostClosedError:
        return onDisconnected();
    case QAbstractSocket::HostNotFoundError:
        return finish(failure(ResultCode::HostNotFound, detail));
    case QAbstractSocket::ConnectionRefusedError:
        return finish(failure(ResultCode::ConnectionRefused, detail));
    case QAbstractSocket::SslHandshakeFailedError:
        if (!m_sslErrors.isEmpty())
            return finish(failure(codeForSslError(m_sslErrors.first()),
                                  u"TLS: "_s + m_sslErrors.first().errorString()));
        return finish(failure(ResultCode::CertificateUnknown, u"TLS: "_s + detail));
    default:
        if (m_written >= m_request.size() && !m_response.statusSeen())
            return finish(failure(ResultCode::NetnameDeleted, detail));
        return finish(failure(ResultCode::UnexpectedNetError, detail));
    }
}

void WsmanClient::finish(const RequestResult& result)
{
    if (m_done)
        return;
    m_done = true;
    m_timer.stop();
    m_socket.abort();
    emit finished(result);
}

RequestResult WsmanClient::answerResult() const
{
    const int status = m_response.status();
    if (status == 401) {
        QString detail = u"the computer refused the credentials (HTTP 401, offers: %1)"_s.arg(
            QString::fromLatin1(m_response.header("www-authenticate")));
        if (!m_negotiateProblem.isEmpty())
            detail += u"; no Kerberos ticket was sent: "_s + m_negotiateProblem;
        return failure(ResultCode::AccessDenied, detail);
    }
    const ShutdownAnswer answer = parseShutdownAnswer(m_response.body());
    if (answer.kind == ShutdownAnswer::Kind::Fault) {
        // Without a code of its own the fault's reason says more than "Unspecified error".
        const quint32 code = answer.faultCode ? answer.faultCode : ResultCode::Unspecified;
        const QString line = answer.faultCode || answer.faultText.isEmpty()
                                 ? resultLine(code, answer.faultText)
                                 : answer.faultText;
        return {code, line, u"SOAP fault (HTTP %1): %2"_s.arg(status).arg(answer.faultText)};
    }
    if (status != 200)
        return failure(ResultCode::BadNetResponse, u"HTTP status %1"_s.arg(status));
    if (answer.kind != ShutdownAnswer::Kind::ReturnValue)
        return failure(ResultCode::InvalidData, u"the answer carries no ReturnValue"_s);
    if (answer.returnValue != 0)
        return failure(answer.returnValue, u"Win32Shutdown returned %1"_s.arg(answer.returnValue));
    return {ResultCode::Success, resultLine(ResultCode::Success), {}};
}

RequestResult runShutdownRequest(const ShutdownRequest& request, const ClientSettings& settings)
{
    WsmanClient client(settings);
    RequestResult result;
    QEventLoop loop;
    bool done = false;
    QObject::connect(&client, &WsmanClient::finished, &loop, [&](const RequestResult& r) {
        result = r;
        done = true;
        loop.quit();
    });
    client.start(request);
    if (!done)
        loop.exec();
    return result;
}
