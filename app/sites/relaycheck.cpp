#include "sites/relaycheck.h"

#include "sites/relaysetup.h"
#include "sites/sitemessages.h"

#include <QHostAddress>
#include <QUdpSocket>

using namespace SiteMessages;

RelayCheck::RelayCheck(MqttClient::Options options, QString site, QList<Ipv4Subnet> subnets, QObject* parent)
    : QObject(parent), m_options(std::move(options)), m_site(std::move(site)), m_subnets(std::move(subnets))
{
    const std::optional<BrokerUrl> broker = BrokerUrl::parse(m_options.url);
    m_user = RelaySetup::userFor(
        m_options.userName.isEmpty() && broker ? broker->userName : m_options.userName, m_site);
    // A card that is none: the central program forgets an empty state, and there is nothing to forget.
    m_probeTopic = stateTopic(m_site, QStringLiteral("000000000000"));
    m_timeout.setSingleShot(true);
    connect(&m_timeout, &QTimer::timeout, this, [this] {
        if (m_brokerDone)
            return;
        report(false, m_connected
                          ? QStringLiteral("broker: it did not acknowledge the check's messages within %1 s")
                                .arg(BrokerTimeoutMs / 1000)
                          : QStringLiteral("broker: no answer from %1 within %2 s: is mosquitto running "
                                           "there, and may this machine reach that port?")
                                .arg(m_client.brokerText())
                                .arg(BrokerTimeoutMs / 1000));
        endBroker();
    });
    connect(&m_client, &MqttClient::connected, this, &RelayCheck::onConnected);
    connect(&m_client, &MqttClient::connectionLost, this, &RelayCheck::onLost);
    connect(&m_client, &MqttClient::messageReceived, this, &RelayCheck::onMessage);
    connect(&m_client, &MqttClient::publishRefused, this,
            [this](const QString& topic, const QString& reason) {
                m_refused.insert(topic, reason);
                if (topic == m_probeTopic)
                    publishTheRest(); // no echo will come
            });
    connect(&m_client, &MqttClient::allPublished, this, [this] {
        if (m_restPublished && !m_brokerDone)
            judgeTopics();
    });
}

void RelayCheck::start()
{
    m_client.subscribe(relayTopic(m_site), 1);
    m_client.subscribe(stateFilter(m_site), 0);
    QString error;
    if (!m_client.start(m_options, &error)) {
        report(false, QStringLiteral("broker: ") + error);
        endBroker();
        return;
    }
    m_timeout.start(BrokerTimeoutMs);
}

void RelayCheck::report(bool ok, const QString& text)
{
    m_allPassed = m_allPassed && ok;
    emit lineReady(ok, text);
}

void RelayCheck::onConnected()
{
    if (std::exchange(m_connected, true))
        return;
    report(true, QStringLiteral("broker: %1 answers and lets %2 in").arg(m_client.brokerText(), m_user));
    m_client.publish(m_probeTopic, QByteArray(), 1, true);
}

void RelayCheck::onLost(const QString& reason)
{
    if (m_brokerDone)
        return;
    if (m_connected)
        report(false, QStringLiteral("broker: the connection ended during the check (%1)").arg(reason));
    else if (m_client.loginRefused())
        report(false, QStringLiteral("login: %1: give the user %2 its password on the broker with "
                                     "`%3` and the same password in the file of --broker-password-file")
                          .arg(reason, m_user, RelaySetup::passwordCommand(m_user)));
    else
        report(false,
               QStringLiteral("broker: %1 cannot be reached (%2): is mosquitto running there, and may this "
                              "machine reach that port?")
                   .arg(m_client.brokerText(), reason));
    // Not from inside the client's own signal.
    QTimer::singleShot(0, this, &RelayCheck::endBroker);
}

void RelayCheck::onMessage(const QString& topic, const QByteArray& payload, bool retained)
{
    if (topic == relayTopic(m_site) && retained)
        m_relayWord = payload;
    // The broker handed over what it holds (the relay's word among it) before this came back.
    if (topic == m_probeTopic && !retained) {
        m_echoSeen = true;
        publishTheRest();
    }
}

void RelayCheck::publishTheRest()
{
    if (std::exchange(m_restPublished, true))
        return;
    m_client.publish(relayTopic(m_site), m_relayWord, 1, true);
    m_client.publish(resultTopic(m_site),
                     wakeOutcomeJson({QStringLiteral("check-") + newWakeId(), QStringLiteral("000000000000"),
                                      QString(), WakeResult::Failed, QStringLiteral("zuvo --relay --check")}),
                     1, false);
}

void RelayCheck::judgeTopics()
{
    const QStringList acl = RelaySetup::aclLines(m_site, m_user);
    const auto check = [&](bool ok, const QString& what, const QString& aclLine, const QString& why) {
        report(ok, ok ? QStringLiteral("ACL: %1").arg(what)
                      : QStringLiteral(
                            "ACL: %1 is refused (%2): add `%3` under `%4` in the broker's ACL file and "
                            "reload mosquitto")
                            .arg(what, why, aclLine, acl.first()));
    };
    const QString state = stateFilter(m_site).chopped(1) + QLatin1Char('#');
    check(!m_refused.contains(m_probeTopic), QStringLiteral("writes ") + state, acl.at(2),
          m_refused.value(m_probeTopic));
    check(m_echoSeen, QStringLiteral("reads ") + state, acl.at(2),
          QStringLiteral("its own state did not come back"));
    check(!m_refused.contains(relayTopic(m_site)), QStringLiteral("writes ") + relayTopic(m_site), acl.at(3),
          m_refused.value(relayTopic(m_site)));
    check(!m_refused.contains(resultTopic(m_site)), QStringLiteral("writes ") + resultTopic(m_site),
          acl.at(4), m_refused.value(resultTopic(m_site)));
    endBroker();
}

void RelayCheck::endBroker()
{
    if (std::exchange(m_brokerDone, true))
        return;
    m_timeout.stop();
    m_client.stop();
    checkLan();
}

void RelayCheck::checkLan()
{
    for (const Ipv4Subnet& subnet : std::as_const(m_subnets)) {
        const QHostAddress broadcast(subnet.network | ~subnet.mask);
        QUdpSocket socket;
        // An empty datagram to the port of magic packets: nothing wakes, but it shows the way out.
        const bool sent = socket.writeDatagram(QByteArray(), broadcast, 9) == 0;
        report(sent,
               sent ? QStringLiteral("LAN %1: a broadcast to %2 goes out")
                          .arg(subnet.text(), broadcast.toString())
                    : QStringLiteral("LAN %1: a broadcast to %2 cannot be sent (%3): is the network card of "
                                     "that subnet up on this machine?")
                          .arg(subnet.text(), broadcast.toString(), socket.errorString()));
    }
    // Reading the commands cannot be tried from here: Mosquitto grants every subscription and leaves
    // out what the ACL denies when it delivers.
    emit finished(m_allPassed);
}
