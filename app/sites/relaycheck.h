#pragma once

#include "mqtt/mqttclient.h"
#include "sites/subnet.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QTimer>

// `zuvo --relay --check`: whether a relay could work here, one line per check with what to do when it
// fails: the broker answers, it takes the login, the ACL lets the relay write each of its topics (the
// broker's acknowledgement says so) and read its states (its own message comes back), and a
// broadcast goes out on each subnet. What it publishes changes nothing: an empty retained state of a
// card that is none, the relay's word as the broker already holds it, an answer to no wake.
class RelayCheck : public QObject
{
    Q_OBJECT

public:
    RelayCheck(MqttClient::Options options, QString site, QList<Ipv4Subnet> subnets,
               QObject* parent = nullptr);

    void start();
    // How long the broker part may take.
    static constexpr int BrokerTimeoutMs = 15000;

signals:
    // ok false: a check failed, and the text says what to do.
    void lineReady(bool ok, const QString& text);
    void finished(bool allPassed);

private:
    void report(bool ok, const QString& text);
    void onConnected();
    void onLost(const QString& reason);
    void onMessage(const QString& topic, const QByteArray& payload, bool retained);
    void publishTheRest();
    void judgeTopics();
    void endBroker();
    void checkLan();

    MqttClient m_client;
    MqttClient::Options m_options;
    QString m_site;
    QString m_user;
    QList<Ipv4Subnet> m_subnets;
    QTimer m_timeout;
    QString m_probeTopic;
    bool m_connected = false;
    bool m_brokerDone = false;
    bool m_echoSeen = false;
    bool m_restPublished = false;
    QByteArray m_relayWord;            // what the broker holds for the relay topic
    QHash<QString, QString> m_refused; // topic to reason
    bool m_allPassed = true;
};
