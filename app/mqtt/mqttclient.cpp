#include "mqtt/mqttclient.h"

#include <QSocketNotifier>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpSocket>

#include <mosquitto.h>
#include <mqtt_protocol.h>

#include <algorithm>
#include <cerrno>
#include <mutex>

#ifdef Q_OS_UNIX
#include <poll.h>
#else
#include <QThread>
#endif

// libmosquitto calls back with the client as its user data, always inside a loop call made below and
// with a lock of its own held. Nothing of ours runs there: the events wait until the library call has
// returned, because a slot that runs an event loop (a secret store's question, a dialog) would call the
// library again from inside it and hang on that lock.
struct MqttCallbacks
{
    static void connect(mosquitto*, void* self, int rc, int flags, const mosquitto_property*)
    {
        auto* client = static_cast<MqttClient*>(self);
        if (client->m_state == MqttClient::State::Stopped)
            return;
        client->m_events.append([client, rc, flags] { client->onConnack(rc, (flags & 1) != 0); });
    }
    static void disconnect(mosquitto*, void* self, int rc, const mosquitto_property*)
    {
        auto* client = static_cast<MqttClient*>(self);
        client->m_events.append([client, rc] {
            client->connectionEnded(rc == MOSQ_ERR_SUCCESS ? QStringLiteral("the broker ended the connection")
                                                           : QString::fromUtf8(mosquitto_strerror(rc)));
        });
    }
    static void publish(mosquitto*, void* self, int messageId, int reasonCode, const mosquitto_property*)
    {
        auto* client = static_cast<MqttClient*>(self);
        client->m_events.append(
            [client, messageId, reasonCode] { client->noteAcknowledged(messageId, reasonCode); });
    }
    static void message(mosquitto*, void* self, const mosquitto_message* message, const mosquitto_property*)
    {
        auto* client = static_cast<MqttClient*>(self);
        if (client->m_state == MqttClient::State::Stopped)
            return; // read while stopping: nobody asks for it any more
        client->m_events.append(
            [client, topic = QString::fromUtf8(message->topic),
             payload = QByteArray(static_cast<const char*>(message->payload), qMax(message->payloadlen, 0)),
             retained = message->retain] { emit client->messageReceived(topic, payload, retained); });
    }
};

namespace {

// A topic to publish to: no wildcards, no NUL, within MQTT's length limit.
bool isPublishTopic(const QByteArray& topic)
{
    return !topic.isEmpty() && topic.size() <= 65535 && !topic.contains('+') && !topic.contains('#') &&
           !topic.contains('\0');
}

// Frees a property list at the end of the scope.
struct Properties
{
    mosquitto_property* list = nullptr;
    ~Properties() { mosquitto_property_free_all(&list); }
};

} // namespace

MqttClient::MqttClient(QObject* parent) : QObject(parent)
{
    static std::once_flag libraryReady;
    std::call_once(libraryReady, [] { mosquitto_lib_init(); });
    m_miscTimer.setInterval(1000);
    connect(&m_miscTimer, &QTimer::timeout, this, [this] {
        if (!m_mosq || !m_readNotifier)
            return;
        if (m_inLibrary)
            return;
        m_inLibrary = true;
        const int rc = mosquitto_loop_misc(m_mosq);
        m_inLibrary = false;
        deliverEvents();
        if (rc != MOSQ_ERR_SUCCESS)
            connectionEnded(QString::fromUtf8(mosquitto_strerror(rc)));
        updateWriteInterest();
    });
    m_retryTimer.setSingleShot(true);
    connect(&m_retryTimer, &QTimer::timeout, this, &MqttClient::tryConnect);
}

MqttClient::~MqttClient()
{
    stop();
    if (m_mosq)
        mosquitto_destroy(m_mosq);
}

bool MqttClient::start(const Options& options, QString* error)
{
    const auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    stop();
    const std::optional<BrokerUrl> broker = BrokerUrl::parse(options.url, error);
    if (!broker)
        return false;
    if (!options.clientId.isEmpty() && options.clientId.toUtf8().size() > 65535)
        return fail(QStringLiteral("the client id is too long"));
    m_options = options;
    m_broker = *broker;
    if (m_options.userName.isEmpty())
        m_options.userName = m_broker.userName;
    QString why;
    if (!makeLibraryClient(&why))
        return fail(why);
    m_retryDelayMs = 1000;
    m_loginRefused = false;
    tryConnect();
    return true;
}

// A fresh library client for every connection: libmosquitto keeps the QoS 1 messages it did not
// see acknowledged and sends them again on its next connection, with the expiry they first had. This
// class re-sends them itself (with the time they have left), so the library must keep none.
bool MqttClient::makeLibraryClient(QString* error)
{
    if (m_mosq)
        mosquitto_destroy(m_mosq);
    const QByteArray id = m_options.clientId.toUtf8();
    m_mosq = mosquitto_new(id.isEmpty() ? nullptr : id.constData(), id.isEmpty(), this);
    if (!m_mosq) {
        *error = QStringLiteral("the MQTT client could not be made");
        return false;
    }
    mosquitto_int_option(m_mosq, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V5);
    mosquitto_int_option(m_mosq, MOSQ_OPT_TCP_NODELAY, 1);
    mosquitto_connect_v5_callback_set(m_mosq, &MqttCallbacks::connect);
    mosquitto_disconnect_v5_callback_set(m_mosq, &MqttCallbacks::disconnect);
    mosquitto_publish_v5_callback_set(m_mosq, &MqttCallbacks::publish);
    mosquitto_message_v5_callback_set(m_mosq, &MqttCallbacks::message);
    if (!m_options.userName.isEmpty() &&
        mosquitto_username_pw_set(m_mosq, m_options.userName.toUtf8().constData(),
                                  m_options.password.isEmpty() ? nullptr : m_options.password.constData()) !=
            MOSQ_ERR_SUCCESS) {
        *error = QStringLiteral("the broker user name is not usable");
        return false;
    }
    if (m_broker.tls) {
        const QByteArray caFile = m_options.caFile.toLocal8Bit();
        const int rc =
            caFile.isEmpty()
                ? mosquitto_tls_set(m_mosq, nullptr, "/etc/ssl/certs", nullptr, nullptr, nullptr)
                : mosquitto_tls_set(m_mosq, caFile.constData(), nullptr, nullptr, nullptr, nullptr);
        if (rc != MOSQ_ERR_SUCCESS) {
            *error = QStringLiteral("TLS for the broker cannot be set up: ") +
                     QString::fromUtf8(mosquitto_strerror(rc));
            return false;
        }
    }
    const Will& will = m_options.will;
    if (!will.topic.isEmpty()) {
        const QByteArray topic = will.topic.toUtf8();
        if (!isPublishTopic(topic) ||
            mosquitto_will_set_v5(m_mosq, topic.constData(), int(will.payload.size()),
                                  will.payload.constData(), will.qos, will.retain,
                                  nullptr) != MOSQ_ERR_SUCCESS) {
            *error = QStringLiteral("the will topic %1 is not usable").arg(will.topic);
            return false;
        }
    }
    return true;
}

void MqttClient::stop()
{
    if (m_state == State::Stopped)
        return;
    const bool wasConnected = m_state == State::Connected;
    m_state = State::Stopped;
    m_retryTimer.stop();
    m_miscTimer.stop();
    if (m_probe) {
        m_probe->abort();
        m_probe->deleteLater();
    }
    if (m_mosq && m_readNotifier) {
        unwatchSocket();
        // A normal DISCONNECT: the broker keeps the will to itself.
        if (wasConnected) {
            finishExchange(StopGraceMs);
            mosquitto_disconnect_v5(m_mosq, MQTT_RC_NORMAL_DISCONNECTION, nullptr);
            mosquitto_loop_write(m_mosq, 1);
        }
        mosquitto_disconnect(m_mosq);
    }
    m_inFlight.clear();
    m_events.clear();
}

// libmosquitto closes the socket as soon as its DISCONNECT is written. A socket closed with unread
// data is reset, not closed, and the broker then drops what it had not read yet: the publishes of the
// last moment (a retained "offline", cleared configs). So first the broker acknowledges what is in
// flight and everything it sent is read, within `milliseconds`.
void MqttClient::finishExchange(int milliseconds)
{
    const QDeadlineTimer deadline(milliseconds);
    const int fd = mosquitto_socket(m_mosq);
    while (fd >= 0) {
        int rc = MOSQ_ERR_SUCCESS;
        m_inLibrary = true;
        if (mosquitto_want_write(m_mosq))
            rc = mosquitto_loop_write(m_mosq, 1);
        while (rc == MOSQ_ERR_SUCCESS) {
            errno = 0;
            rc = mosquitto_loop_read(m_mosq, 1);
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                break;
        }
        m_inLibrary = false;
        deliverEvents(); // acknowledgements; messages are dropped while stopping
        if (rc != MOSQ_ERR_SUCCESS || (m_inFlight.isEmpty() && !mosquitto_want_write(m_mosq)) ||
            deadline.hasExpired())
            return;
#ifdef Q_OS_UNIX
        pollfd wait{fd, short(POLLIN | (mosquitto_want_write(m_mosq) ? POLLOUT : 0)), 0};
        ::poll(&wait, 1, int(std::min<qint64>(deadline.remainingTime(), 100)));
#else
        QThread::msleep(5);
#endif
    }
}

// The TCP connection is tried first on a Qt socket, which resolves and connects without blocking;
// libmosquitto's own connect blocks, so it only runs once the broker is known to answer. For mqtts://
// the socket also makes the TLS handshake with the same authorities, so a certificate that fails
// says which check it failed (libmosquitto only says that the handshake did).
void MqttClient::tryConnect()
{
    if (!m_mosq)
        return;
    m_state = State::Connecting;
    QTcpSocket* probe = nullptr;
    // Without a TLS backend in Qt, libmosquitto's own handshake is the only check.
    if (m_broker.tls && QSslSocket::supportsSsl()) {
        auto* tls = new QSslSocket(this);
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        if (!m_options.caFile.isEmpty())
            configuration.setCaCertificates(QSslCertificate::fromPath(m_options.caFile));
        configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
        tls->setSslConfiguration(configuration);
        connect(tls, &QSslSocket::sslErrors, this, [tls](const QList<QSslError>& errors) {
            QStringList checks;
            for (const QSslError& error : errors)
                checks.append(error.errorString());
            tls->setProperty("failedChecks", checks);
        });
        connect(tls, &QSslSocket::encrypted, this, [this, tls] {
            tls->abort();
            tls->deleteLater();
            if (m_state == State::Connecting)
                connectLibrary();
        });
        probe = tls;
    } else {
        probe = new QTcpSocket(this);
        connect(probe, &QTcpSocket::connected, this, [this, probe] {
            probe->abort();
            probe->deleteLater();
            if (m_state == State::Connecting)
                connectLibrary();
        });
    }
    m_probe = probe;
    connect(probe, &QTcpSocket::errorOccurred, this, [this, probe] {
        const QStringList checks = probe->property("failedChecks").toStringList();
        const QString reason = checks.isEmpty()
                                   ? probe->errorString()
                                   : QStringLiteral("TLS: the broker's certificate failed a check: ") +
                                         checks.join(QStringLiteral("; "));
        probe->deleteLater();
        if (m_state == State::Connecting)
            connectionEnded(reason);
    });
    QTimer::singleShot(10000, probe, [this, probe] {
        probe->abort();
        probe->deleteLater();
        if (m_state == State::Connecting)
            connectionEnded(QStringLiteral("no answer within 10 seconds"));
    });
    if (auto* tls = qobject_cast<QSslSocket*>(probe))
        tls->connectToHostEncrypted(m_broker.host, m_broker.port);
    else
        probe->connectToHost(m_broker.host, m_broker.port);
}

void MqttClient::connectLibrary()
{
    Properties properties;
    if (m_options.sessionExpirySeconds > 0)
        mosquitto_property_add_int32(&properties.list, MQTT_PROP_SESSION_EXPIRY_INTERVAL,
                                     m_options.sessionExpirySeconds);
    if (m_options.maxPacketBytes > 0)
        mosquitto_property_add_int32(&properties.list, MQTT_PROP_MAXIMUM_PACKET_SIZE,
                                     m_options.maxPacketBytes);
    const int rc = mosquitto_connect_bind_v5(m_mosq, m_broker.host.toUtf8().constData(), m_broker.port,
                                             m_options.keepAliveSeconds, nullptr, properties.list);
    if (rc != MOSQ_ERR_SUCCESS) {
        connectionEnded(rc == MOSQ_ERR_ERRNO ? QString::fromLocal8Bit(strerror(errno))
                                             : QString::fromUtf8(mosquitto_strerror(rc)));
        return;
    }
    watchSocket();
    m_miscTimer.start();
    updateWriteInterest();
}

void MqttClient::onConnack(int reasonCode, bool sessionPresent)
{
    if (reasonCode != 0) {
        m_loginRefused = reasonCode == MQTT_RC_BAD_USERNAME_OR_PASSWORD ||
                         reasonCode == MQTT_RC_NOT_AUTHORIZED ||
                         reasonCode == MQTT_RC_BAD_AUTHENTICATION_METHOD;
        connectionEnded(m_loginRefused ? QStringLiteral("not authorised: the broker refused the login (%1)")
                                             .arg(QString::fromUtf8(mosquitto_reason_string(reasonCode)))
                                       : QStringLiteral("the broker refused the connection: ") +
                                             QString::fromUtf8(mosquitto_reason_string(reasonCode)));
        return;
    }
    m_state = State::Connected;
    m_loginRefused = false;
    m_retryDelayMs = 1000;
    for (const auto& [filter, qos] : std::as_const(m_subscriptions))
        mosquitto_subscribe_v5(m_mosq, nullptr, filter.toUtf8().constData(), qos, 0, nullptr);
    sendWaiting();
    emit connected(sessionPresent);
}

void MqttClient::deliverEvents()
{
    // Events of a connection that a slot has meanwhile ended are dropped with it.
    while (!m_events.isEmpty()) {
        const std::function<void()> event = m_events.takeFirst();
        event();
    }
}

void MqttClient::connectionEnded(const QString& reason)
{
    if (m_state == State::Stopped || m_state == State::WaitingToRetry)
        return;
    m_miscTimer.stop();
    unwatchSocket();
    if (m_mosq)
        mosquitto_disconnect(m_mosq);
    // What the broker did not acknowledge goes out again on the next connection, in the order it was
    // published (QoS 1 allows a second copy; losing a wake would not be). Only from here: the
    // library's own copies go with its client.
    QList<Waiting> unacknowledged = m_inFlight.values();
    m_inFlight.clear();
    std::sort(unacknowledged.begin(), unacknowledged.end(),
              [](const Waiting& a, const Waiting& b) { return a.order < b.order; });
    m_waiting = unacknowledged + m_waiting;
    m_state = State::WaitingToRetry;
    QString why;
    if (!makeLibraryClient(&why)) {
        m_state = State::Stopped;
        emit connectionLost(reason + QStringLiteral("; ") + why);
        return;
    }
    emit connectionLost(reason);
    scheduleRetry();
}

void MqttClient::scheduleRetry()
{
    if (m_state != State::WaitingToRetry)
        return;
    const int longest = qMax(m_options.maxRetryDelayMs, 100);
    m_retryTimer.start(m_loginRefused ? longest : m_retryDelayMs);
    m_retryDelayMs = qMin(m_retryDelayMs * 2, longest);
}

void MqttClient::watchSocket()
{
    unwatchSocket();
    const int fd = mosquitto_socket(m_mosq);
    if (fd < 0)
        return;
    m_readNotifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    connect(m_readNotifier.get(), &QSocketNotifier::activated, this, [this] { serviceSocket(true); });
    m_writeNotifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Write);
    m_writeNotifier->setEnabled(false);
    connect(m_writeNotifier.get(), &QSocketNotifier::activated, this, [this] { serviceSocket(false); });
}

void MqttClient::unwatchSocket()
{
    // The notifiers go before libmosquitto closes the descriptor, which may be reused at once.
    if (m_readNotifier)
        m_readNotifier->setEnabled(false);
    if (m_writeNotifier)
        m_writeNotifier->setEnabled(false);
    m_readNotifier.reset();
    m_writeNotifier.reset();
}

void MqttClient::serviceSocket(bool readable)
{
    if (!m_mosq || !m_readNotifier || m_inLibrary)
        return;
    int rc = MOSQ_ERR_SUCCESS;
    m_inLibrary = true;
    if (readable) {
        // Every packet that has arrived, not one per pass of the event loop. The library reads one
        // packet per call and leaves EAGAIN in errno when the socket had no more (or only part of
        // one), which ends the round without asking the socket once more.
        for (int round = 0; round < 256; ++round) {
            errno = 0;
            rc = mosquitto_loop_read(m_mosq, 1);
            if (rc != MOSQ_ERR_SUCCESS || errno == EAGAIN || errno == EWOULDBLOCK)
                break;
        }
    }
    if (rc == MOSQ_ERR_SUCCESS && mosquitto_want_write(m_mosq))
        rc = mosquitto_loop_write(m_mosq, 1);
    m_inLibrary = false;
    // What the library reported comes first: a refused connection says why before the read fails.
    deliverEvents();
    if (rc != MOSQ_ERR_SUCCESS)
        connectionEnded(QString::fromUtf8(mosquitto_strerror(rc)));
    updateWriteInterest();
}

void MqttClient::updateWriteInterest()
{
    if (m_writeNotifier && m_readNotifier && m_mosq)
        m_writeNotifier->setEnabled(mosquitto_want_write(m_mosq));
}

bool MqttClient::publish(const QString& topic, const QByteArray& payload, int qos, bool retain,
                         quint32 expirySeconds)
{
    if (!m_mosq || m_state == State::Stopped || (qos != 0 && qos != 1) || !isPublishTopic(topic.toUtf8()))
        return false;
    Waiting message{
        topic,
        payload,
        qos,
        retain,
        expirySeconds,
        expirySeconds > 0 ? QDeadlineTimer(qint64(expirySeconds) * 1000) : QDeadlineTimer::Forever,
        m_nextOrder++};
    if (m_state == State::Connected)
        return send(message);
    if (m_waiting.size() >= MaxWaiting)
        return false;
    m_waiting.append(message);
    return true;
}

bool MqttClient::send(const Waiting& message)
{
    Properties properties;
    if (message.expirySeconds > 0) {
        // The time it waited for a connection counts; an expired message is not sent at all.
        const qint64 left = message.expires.remainingTime();
        if (left <= 0)
            return true;
        mosquitto_property_add_int32(&properties.list, MQTT_PROP_MESSAGE_EXPIRY_INTERVAL,
                                     quint32((left + 999) / 1000));
    }
    int messageId = 0;
    const int rc = mosquitto_publish_v5(m_mosq, &messageId, message.topic.toUtf8().constData(),
                                        int(message.payload.size()), message.payload.constData(), message.qos,
                                        message.retain, properties.list);
    if (rc != MOSQ_ERR_SUCCESS)
        return false;
    if (message.qos > 0)
        m_inFlight.insert(messageId, message);
    updateWriteInterest();
    return true;
}

void MqttClient::sendWaiting()
{
    const QList<Waiting> waiting = std::exchange(m_waiting, {});
    for (const Waiting& message : waiting) {
        if (m_state != State::Connected || !send(message))
            m_waiting.append(message);
    }
    if (pendingPublishes() == 0)
        emit allPublished();
}

void MqttClient::noteAcknowledged(int messageId, int reasonCode)
{
    const auto message = m_inFlight.constFind(messageId);
    if (message == m_inFlight.cend())
        return;
    // Reason codes from 128 on: the broker took the message but did not pass it on (its ACL).
    const QString topic = message->topic;
    m_inFlight.erase(message);
    if (reasonCode >= 128)
        emit publishRefused(topic, QString::fromUtf8(mosquitto_reason_string(reasonCode)));
    if (pendingPublishes() == 0)
        emit allPublished();
}

void MqttClient::subscribe(const QString& filter, int qos)
{
    m_subscriptions.append({filter, qos});
    if (m_state == State::Connected)
        mosquitto_subscribe_v5(m_mosq, nullptr, filter.toUtf8().constData(), qos, 0, nullptr);
}
