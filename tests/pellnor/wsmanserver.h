#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QSslKey>

class QTcpServer;
class QTcpSocket;

// A WS-Management endpoint on 127.0.0.1 that answers Win32Shutdown the way a Windows host does
// and records every request it is sent.
class WsmanServer : public QObject
{
    Q_OBJECT
public:
    enum class Answer
    {
        ReturnValue,      // 200 with Win32Shutdown_OUTPUT and `returnValue`
        Fault,            // 500 with a SOAP fault carrying `faultCode`
        FaultWithoutCode, // 500 with a SOAP fault that has a reason only
        NotSoap,          // 200 with a body that is no SOAP answer
        Drop,             // the connection closed after the whole request was read
        Reset,            // the connection reset after the whole request was read
        Silent,           // never answers
    };

    struct Request
    {
        QByteArray method;
        QByteArray path;
        QHash<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;
        QByteArray principal; // whose Kerberos ticket came with it ("admin@REALM"), else empty
    };

    // With a certificate and key the server speaks TLS, without it plain http.
    explicit WsmanServer(const QSslCertificate& certificate = QSslCertificate(),
                         const QSslKey& key = QSslKey());
    ~WsmanServer() override;

    bool listen();
    quint16 port() const;

    Answer answer = Answer::ReturnValue;
    quint32 returnValue = 0;
    quint32 faultCode = 0x80041008;
    // When set, only requests with these Basic credentials ("user:password") are served; the rest
    // get 401 offering Negotiate and Basic, as Windows does with Basic enabled.
    QByteArray requiredCredentials;
    // When set, a Negotiate token of this Kerberos principal is served too (keys from KRB5_KTNAME).
    QByteArray acceptedPrincipal;
    // The header lines of a 401 answer, and the reason text (XML) of a fault.
    QByteArray authenticateHeaders =
        "WWW-Authenticate: Negotiate\r\nWWW-Authenticate: Basic realm=\"WSMAN\"\r\n";
    QByteArray faultReason = "The WS-Management service cannot process the request. ";

    QList<Request> requests;

signals:
    void requestAnswered();

private:
    void accept();
    void readFrom(QTcpSocket* socket);
    void respond(QTcpSocket* socket, const Request& request);

    QTcpServer* m_server;
    QHash<QTcpSocket*, QByteArray> m_buffers;
};
