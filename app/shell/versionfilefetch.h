#pragma once

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QSslConfiguration>
#include <QTimer>
#include <QUrl>

#include <optional>

// Fetches the version file into memory (the program's folder may be read-only): over https only,
// never redirected to anything else, at most `maxBytes` whatever the server says its size is,
// and within a time limit.
class VersionFileFetch : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 maxBytes = 64 * 1024;
    static constexpr int defaultTimeLimitMs = 20000;

    explicit VersionFileFetch(QObject* parent = nullptr);

    // The certificates and settings to check the server with; the system's by default.
    void setTlsConfiguration(const QSslConfiguration& configuration) { m_tls = configuration; }
    void setTimeLimit(int milliseconds) { m_timeLimitMs = milliseconds; }

    // False, and nothing started, while a fetch is running or for an address that is not https.
    // Otherwise finished() follows later, exactly once.
    bool fetch(const QUrl& address);
    bool isRunning() const { return m_reply != nullptr; }

signals:
    // `error` says what went wrong when `ok` is false.
    void finished(bool ok, const QByteArray& bytes, const QString& error);

private:
    void fail(const QString& error);
    void onFinished();

    QNetworkAccessManager m_network;
    // Empty until a fetch needs it: the system's configuration loads OpenSSL and every CA
    // certificate, which a start without an update check should not pay for.
    std::optional<QSslConfiguration> m_tls;
    int m_timeLimitMs = defaultTimeLimitMs;
    QPointer<QNetworkReply> m_reply;
    QTimer m_timer;
    QByteArray m_bytes;
    QString m_error;
};
