#pragma once

#include "mqtt/brokerurl.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

class QSocketNotifier;
class QTcpSocket;
struct mosquitto;

// An MQTT 5 connection to one broker on libmosquitto, run by the Qt event
// loop of the thread that owns it: the socket is watched by QSocketNotifiers
// and a timer drives keep-alive, so no thread of the library's own is made.
//
// start() keeps connecting until stop(): a lost or refused connection is
// tried again after 1, 2, 4 ... seconds (up to Options::maxRetryDelayMs), a
// refused login after the longest delay.
// Subscriptions are remembered and made again on each connection. Publishes
// made while there is no connection wait in a bounded queue and go out on the
// next one; a message expiry counts down while it waits, and a message that
// has expired is dropped instead of sent late. QoS 1 messages the broker did not
// acknowledge before a connection ended go out again from here, once, with the
// time they have left; each connection has a library client of its own, so
// libmosquitto never sends its own second copy.
class MqttClient : public QObject
{
    Q_OBJECT

public:
    enum class State
    {
        Stopped,
        Connecting,
        Connected,
        WaitingToRetry,
    };

    struct Will
    {
        QString topic; // empty: no will
        QByteArray payload;
        int qos = 1;
        bool retain = true;
    };

    struct Options
    {
        QString url; // mqtt://HOST[:PORT] or mqtts://HOST[:PORT]
        // Empty: a random id and a clean session. A fixed id with sessionExpirySeconds > 0 keeps the
        // session (clean start false): the broker holds QoS 1 messages for it while it is away.
        QString clientId;
        quint32 sessionExpirySeconds = 0;
        QString userName; // overrides a user name in the address
        QByteArray password;
        QString caFile; // mqtts: empty trusts the system's certificate authorities
        int keepAliveSeconds = 30;
        int maxRetryDelayMs = 30000;
        // The largest packet the broker may send this client (MQTT 5 Maximum Packet Size): a broker
        // drops a larger message for it rather than have it held in memory whole.
        quint32 maxPacketBytes = 256 * 1024;
        Will will;
    };

    explicit MqttClient(QObject* parent = nullptr);
    ~MqttClient() override;

    // False (with the reason) for an unusable address or option; otherwise the client connects now
    // and keeps trying until stop().
    bool start(const Options& options, QString* error = nullptr);
    // Ends the connection cleanly (the broker does not send the will) and stops retrying.
    void stop();
    State state() const { return m_state; }
    bool isConnected() const { return m_state == State::Connected; }
    QString brokerText() const { return m_broker.display(); }
    // The broker refused the last attempt's login (user name, password or access right): the next
    // one waits the longest delay, since trying again soon will not mend it.
    bool loginRefused() const { return m_loginRefused; }

    // QoS 0 or 1. expirySeconds > 0 sets the MQTT 5 message expiry. False when the message can go
    // neither out nor into the waiting queue (queue full, bad topic or QoS, not started).
    bool publish(const QString& topic, const QByteArray& payload, int qos, bool retain,
                 quint32 expirySeconds = 0);
    // Subscribes now when connected, and again on every later connection.
    void subscribe(const QString& filter, int qos = 1);
    // Publishes with QoS 1 not yet acknowledged by the broker, and those still waiting for a connection.
    int pendingPublishes() const { return int(m_inFlight.size() + m_waiting.size()); }

    static constexpr int MaxWaiting = 10000;
    // How long stop() waits for the broker to acknowledge what is in flight.
    static constexpr int StopGraceMs = 2000;

signals:
    // sessionPresent: the broker kept this client's session from before.
    void connected(bool sessionPresent);
    // A connection attempt failed or an established connection ended; says why (never a password).
    void connectionLost(const QString& reason);
    void messageReceived(const QString& topic, const QByteArray& payload, bool retained);
    // Every QoS 1 publish has been acknowledged and none is waiting.
    void allPublished();
    // The broker acknowledged a QoS 1 publish but refused it (not authorised by its ACL, ...).
    void publishRefused(const QString& topic, const QString& reason);

private:
    struct Waiting
    {
        QString topic;
        QByteArray payload;
        int qos = 0;
        bool retain = false;
        quint32 expirySeconds = 0;
        QDeadlineTimer expires;
        quint64 order = 0; // of publish(), which re-sending keeps
    };

    bool makeLibraryClient(QString* error);
    void tryConnect();
    void connectLibrary();
    void connectionEnded(const QString& reason);
    void scheduleRetry();
    void watchSocket();
    void unwatchSocket();
    void serviceSocket(bool readable);
    void updateWriteInterest();
    bool send(const Waiting& message);
    void sendWaiting();
    void noteAcknowledged(int messageId, int reasonCode);
    void onConnack(int reasonCode, bool sessionPresent);
    void deliverEvents();
    void finishExchange(int milliseconds);

    friend struct MqttCallbacks;

    mosquitto* m_mosq = nullptr;
    Options m_options;
    BrokerUrl m_broker;
    State m_state = State::Stopped;
    std::unique_ptr<QSocketNotifier> m_readNotifier;
    std::unique_ptr<QSocketNotifier> m_writeNotifier;
    QPointer<QTcpSocket> m_probe;
    QTimer m_miscTimer;
    QTimer m_retryTimer;
    int m_retryDelayMs = 1000;
    bool m_loginRefused = false;
    QList<QPair<QString, int>> m_subscriptions;
    QList<Waiting> m_waiting;
    QHash<int, Waiting> m_inFlight; // by message id, until the broker acknowledges
    quint64 m_nextOrder = 0;
    // What libmosquitto reported during the last library call, handled once it has returned.
    QList<std::function<void()>> m_events;
    bool m_inLibrary = false;
};
