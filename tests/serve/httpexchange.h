#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTest>
#include <utility>

#include <memory>

// One raw HTTP/1.1 request on a connection of its own, written byte for byte (so a test can send
// what no well-behaved client sends), and the answer read until the server closes or the body is
// complete. Runs the event loop while it waits: the server lives on the same thread.
struct HttpAnswer
{
    int status = 0; // 0: no answer (connection closed or refused)
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;

    QByteArray header(const QByteArray& name) const
    {
        for (const auto& [key, value] : headers) {
            if (key.compare(name, Qt::CaseInsensitive) == 0)
                return value;
        }
        return {};
    }
};

class HttpExchange
{
public:
    static constexpr int WaitMs = 10'000;

    // A plain connection, or TLS trusting only `caCertificates` when given; a plain one from the
    // loopback address `from` when given (127.0.0.2 ...: another client).
    explicit HttpExchange(quint16 port, const QList<QSslCertificate>& caCertificates = {},
                          const QHostAddress& from = {})
    {
        if (caCertificates.isEmpty()) {
            m_socket = std::make_unique<QTcpSocket>();
            if (!from.isNull())
                m_socket->bind(from);
            m_socket->connectToHost(QHostAddress(QHostAddress::LocalHost), port);
            QElapsedTimer waited;
            waited.start();
            while (m_socket->state() != QAbstractSocket::ConnectedState &&
                   m_socket->state() != QAbstractSocket::UnconnectedState && waited.elapsed() < WaitMs)
                QTest::qWait(2);
            return;
        }
        auto ssl = std::make_unique<QSslSocket>();
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setCaCertificates(caCertificates);
        configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
        ssl->setSslConfiguration(configuration);
        ssl->connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
        // Not waitForEncrypted(): the server's half of the handshake runs on this thread's loop.
        QElapsedTimer waited;
        waited.start();
        while (!ssl->isEncrypted() && ssl->state() != QAbstractSocket::UnconnectedState &&
               waited.elapsed() < WaitMs)
            QTest::qWait(5);
        m_encrypted = ssl->isEncrypted();
        m_socket = std::move(ssl);
    }

    QTcpSocket& socket() { return *m_socket; }
    bool encrypted() const { return m_encrypted; }

    static QByteArray requestBytes(const QByteArray& method, const QByteArray& path, const QByteArray& token,
                                   const QByteArray& body = {}, bool close = true)
    {
        QByteArray bytes = method + ' ' + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
        if (!token.isEmpty())
            bytes += "Authorization: Bearer " + token + "\r\n";
        if (!body.isEmpty() || method == "POST")
            bytes += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
        if (close)
            bytes += "Connection: close\r\n";
        return bytes + "\r\n" + body;
    }

    // Sends the bytes and reads one answer.
    HttpAnswer exchange(const QByteArray& bytes)
    {
        m_socket->write(bytes);
        return readAnswer();
    }

    HttpAnswer readAnswer()
    {
        HttpAnswer answer;
        QByteArray data;
        QElapsedTimer waited;
        waited.start();
        qsizetype headEnd = -1;
        qint64 length = -1;
        while (waited.elapsed() < WaitMs) {
            if (m_socket->isOpen())
                data += m_socket->readAll();
            if (headEnd < 0 && (headEnd = data.indexOf("\r\n\r\n")) >= 0) {
                const QList<QByteArray> lines = data.left(headEnd).split('\n');
                answer.status = lines.value(0).split(' ').value(1).toInt();
                for (qsizetype i = 1; i < lines.size(); ++i) {
                    const qsizetype colon = lines[i].indexOf(':');
                    answer.headers.append(
                        {lines[i].left(colon).trimmed(), lines[i].mid(colon + 1).trimmed()});
                }
                length = answer.header("Content-Length").isEmpty()
                             ? -1
                             : answer.header("Content-Length").toLongLong();
            }
            if (headEnd >= 0 && length >= 0 && data.size() - headEnd - 4 >= length)
                break;
            if (m_socket->state() != QAbstractSocket::ConnectedState && m_socket->bytesAvailable() == 0)
                break;
            QTest::qWait(5);
        }
        if (headEnd >= 0)
            answer.body = data.mid(headEnd + 4, length >= 0 ? length : -1);
        return answer;
    }

    // Reads until `text` has arrived on the connection (an event stream); what came so far.
    QByteArray readUntil(const QByteArray& text)
    {
        QElapsedTimer waited;
        waited.start();
        while (!m_stream.contains(text) && waited.elapsed() < WaitMs) {
            m_stream += m_socket->readAll();
            if (m_stream.contains(text) || m_socket->state() != QAbstractSocket::ConnectedState)
                break;
            QTest::qWait(10);
        }
        return m_stream;
    }

    // Reads until `count` answers have come, or (`untilClosed`) the server has closed the connection;
    // everything that came.
    QByteArray readAnswers(int count, bool untilClosed)
    {
        // What an earlier wait kept comes first.
        QByteArray bytes = std::exchange(m_stream, {});
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < WaitMs) {
            bytes += m_socket->readAll();
            const bool closed = m_socket->state() != QAbstractSocket::ConnectedState;
            if (closed || (!untilClosed && bytes.count("HTTP/1.1 ") >= count))
                break;
            QTest::qWait(10);
        }
        return bytes + m_socket->readAll();
    }

    // Runs the event loop until the server has closed the connection. What arrives meanwhile is
    // kept for readUntil: answers that come before the close are answers too.
    bool waitForClose()
    {
        QElapsedTimer waited;
        waited.start();
        while (m_socket->state() == QAbstractSocket::ConnectedState && waited.elapsed() < WaitMs) {
            m_stream += m_socket->readAll();
            QTest::qWait(10);
        }
        return m_socket->state() != QAbstractSocket::ConnectedState;
    }

private:
    std::unique_ptr<QTcpSocket> m_socket;
    bool m_encrypted = false;
    QByteArray m_stream;
};
