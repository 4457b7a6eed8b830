/*
 * Plays a WS-Management host over plain TCP or TLS for tests. Accepted sockets feed their bytes
 * into a buffer per socket; once a whole HTTP request is there, it is parsed, recorded in the
 * request list and answered as the public settings say at that moment. The signal follows the
 * answer, so a test can wait for it and then look at the recorded request. Settings may be changed
 * between requests, since they are read anew for each one.
 */
#include "pellnor/wsmanserver.h"

#include "pellnor/negotiateacceptor.h"

#include <QSslConfiguration>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>

namespace {
// The body goes in unescaped, so callers must pass well-formed XML.
QByteArray envelope(const QByteArray& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
           "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\" "
           "xmlns:a=\"http://schemas.xmlsoap.org/ws/2004/08/addressing\">"
           "<s:Header><a:Action>http://schemas.microsoft.com/wbem/wsman/1/wmi/root/cimv2/"
           "Win32_OperatingSystem/Win32ShutdownResponse</a:Action></s:Header>"
           "<s:Body>" +
           body + "</s:Body></s:Envelope>";
}

// Reason and detail are pasted in as XML. An empty detail leaves a fault that ends after its
// reason.
QByteArray fault(const QByteArray& reason, const QByteArray& detail)
{
    return envelope("<s:Fault><s:Code><s:Value>s:Sender</s:Value><s:Subcode><s:Value "
                    "xmlns:w=\"http://schemas.dmtf.org/wbem/wsman/1/wsman.xsd\">w:InvalidParameter</s:Value>"
                    "</s:Subcode></s:Code><s:Reason><s:Text xml:lang=\"en-US\">" +
                    reason + "</s:Text></s:Reason>" + detail + "</s:Fault>");
}

// Extra headers must be whole lines ending in CRLF, because Content-Type follows them directly.
// Callers pass the status as "200 " with its space, which leaves the reason phrase empty. The
// length counts bytes: the "It works!" page gives 35.
QByteArray response(const QByteArray& status, const QByteArray& extraHeaders, const QByteArray& body)
{
    return "HTTP/1.1 " + status + "\r\nServer: Microsoft-HTTPAPI/2.0\r\n" + extraHeaders +
           "Content-Type: application/soap+xml;charset=UTF-8\r\nContent-Length: " +
           QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}
} // namespace

WsmanServer::WsmanServer(const QSslCertificate& certificate, const QSslKey& key)
{
    // The certificate alone decides between TLS and plain TCP; a key without one is ignored.
    if (certificate.isNull()) {
        m_server = new QTcpServer(this);
    } else {
        auto* tls = new QSslServer(this);
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setLocalCertificate(certificate);
        configuration.setPrivateKey(key);
        // Clients are not asked for a certificate of their own.
        configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
        tls->setSslConfiguration(configuration);
        m_server = tls;
    }
    connect(m_server, &QTcpServer::pendingConnectionAvailable, this, &WsmanServer::accept);
}

WsmanServer::~WsmanServer() = default;

bool WsmanServer::listen()
{
    // No port is given, so the system picks a free one; port() tells which after this succeeds.
    return m_server->listen(QHostAddress::LocalHost);
}

quint16 WsmanServer::port() const
{
    return m_server->serverPort();
}

void WsmanServer::accept()
{
    // Takes the whole queue, as several connections may be waiting by the time the slot runs.
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // By now the socket is being destroyed, so its pointer serves merely as the key of the
        // buffer to drop.
        connect(socket, &QObject::destroyed, this, [this, socket] { m_buffers.remove(socket); });
        // Bytes that came in before readyRead was connected raise no new signal, so they are
        // fetched here.
        readFrom(socket);
    }
}

void WsmanServer::readFrom(QTcpSocket* socket)
{
    // The reference stays usable through respond(): a disconnect there leads to deleteLater, which
    // puts off the removal of this entry.
    QByteArray& buffer = m_buffers[socket];
    buffer += socket->readAll();
    for (;;) {
        // Without the blank line the headers are incomplete; the bytes stay buffered until the
        // next readyRead.
        const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        Request request;
        // Splitting at the line feed leaves a carriage return on each line, which trimmed() takes
        // off.
        const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
        const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
        request.method = requestLine.value(0);
        request.path = requestLine.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            // The first colon splits, so "Host: localhost:80" keeps "localhost:80" as its value. A
            // repeated header keeps the last value.
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                request.headers.insert(lines[i].left(colon).trimmed().toLower(),
                                       lines[i].mid(colon + 1).trimmed());
        }
        const qsizetype length = request.headers.value("content-length", "0").toLongLong();
        // The 4 is the blank line's CRLF pair: with headerEnd 100 and length 50, 154 bytes are
        // needed.
        if (buffer.size() < headerEnd + 4 + length)
            return;
        request.body = buffer.mid(headerEnd + 4, length);
        // "Negotiate " is 10 characters long; the token after it is base64.
        const QByteArray authorization = request.headers.value("authorization");
        if (!acceptedPrincipal.isEmpty() && authorization.startsWith("Negotiate "))
            request.principal = acceptNegotiateToken(QByteArray::fromBase64(authorization.mid(10)));
        // Cutting off just this request leaves the start of a following one for the next round.
        buffer.remove(0, headerEnd + 4 + length);
        // Recorded before the answer, so refused requests are listed too and slots of
        // requestAnswered find theirs last.
        requests.append(request);
        respond(socket, request);
        emit requestAnswered();
        // After an answer, drop or reset the socket is no longer connected. With Silent it still
        // is, so further requests are read.
        if (socket->state() != QAbstractSocket::ConnectedState)
            return;
    }
}

void WsmanServer::respond(QTcpSocket* socket, const Request& request)
{
    // The isEmpty() checks matter: without them a request lacking a ticket would match an unset
    // principal, both being empty.
    const bool open = requiredCredentials.isEmpty() && acceptedPrincipal.isEmpty();
    const bool basic = !requiredCredentials.isEmpty() &&
                       request.headers.value("authorization") == "Basic " + requiredCredentials.toBase64();
    const bool kerberos = !acceptedPrincipal.isEmpty() && request.principal == acceptedPrincipal;
    // A refusal comes before the chosen answer is looked at, so even Silent sends a 401 here.
    if (!open && !basic && !kerberos) {
        socket->write(response("401 ", authenticateHeaders, {}));
        socket->disconnectFromHost();
        return;
    }
    switch (answer) {
    case Answer::ReturnValue:
        socket->write(response(
            "200 ", {},
            envelope("<p:Win32Shutdown_OUTPUT xmlns:p=\"http://schemas.microsoft.com/wbem/wsman/1/wmi/root/"
                     "cimv2/Win32_OperatingSystem\"><p:ReturnValue>" +
                     QByteArray::number(returnValue) + "</p:ReturnValue></p:Win32Shutdown_OUTPUT>")));
        break;
    case Answer::Fault:
        socket->write(response(
            "500 ", {},
            fault(faultReason,
                  "<s:Detail><f:WSManFault xmlns:f=\"http://schemas.microsoft.com/wbem/wsman/1/wsmanfault\" "
                  "Code=\"" +
                      QByteArray::number(faultCode) +
                      "\" Machine=\"pc1\"><f:Message>The parameter is incorrect.</f:Message>"
                      "</f:WSManFault></s:Detail>")));
        break;
    case Answer::FaultWithoutCode:
        socket->write(response("500 ", {}, fault(faultReason, {})));
        break;
    case Answer::NotSoap:
        socket->write(response("200 ", {}, "<html><body>It works!</body></html>"));
        break;
    case Answer::Drop:
        break;
    case Answer::Reset:
        socket->abort();
        return;
    case Answer::Silent:
        return;
    }
    // Qt sends what was written before it closes. Drop gets here with nothing written, so the
    // client sees a bare close.
    socket->disconnectFromHost();
}
