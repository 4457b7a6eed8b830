#pragma once

#include "httpresponse.h"
#include "shutdownrequest.h"

#include <QList>
#include <QObject>
#include <QSslError>
#include <QSslSocket>
#include <QTimer>

// What one request came to: the code (see resultcodes.h), the result line, and for standard
// error what went wrong in more words.
struct RequestResult
{
    quint32 code = 0;
    QString line;
    QString detail;
};

struct ClientSettings
{
    QString caFile; // PEM certificates trusted besides the system's own; empty for none
    int timeoutMs = 30000;
};

// Sends one Win32Shutdown request over WS-Management and reports how it ended. The request is
// written once on a connection of its own and never repeated: a shutdown that took the connection
// down must not be sent a second time. A user's credentials go as Basic with the request, and
// only over https; without a user the caller's Kerberos ticket goes as Negotiate, where there is one.
class WsmanClient : public QObject
{
    Q_OBJECT
public:
    explicit WsmanClient(ClientSettings settings, QObject* parent = nullptr);

    // Emits finished() exactly once, possibly before returning.
    void start(const ShutdownRequest& request);

signals:
    void finished(const RequestResult& result);

private:
    void finish(const RequestResult& result);
    void sendRequest();
    void countWritten(qint64 bytes);
    void readAnswer();
    void onDisconnected();
    void onError(QAbstractSocket::SocketError error);
    RequestResult answerResult() const;

    ClientSettings m_settings;
    QSslSocket m_socket;
    QTimer m_timer;
    HttpResponse m_response;
    QByteArray m_request;
    qint64 m_written = 0;
    QList<QSslError> m_sslErrors;
    QString m_negotiateProblem; // why no Kerberos ticket went with a request without a user
    bool m_done = false;
};

// Runs one request to its end on a local event loop.
RequestResult runShutdownRequest(const ShutdownRequest& request, const ClientSettings& settings);
