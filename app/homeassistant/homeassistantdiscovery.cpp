#include "homeassistant/homeassistantdiscovery.h"

#include "core/hostinventory.h"
#include "core/logwriter.h"
#include "mqtt/mqttclient.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
// Delivery at least once, so the same message may arrive twice.
constexpr int Qos = 1;
} // namespace

HomeAssistantDiscovery::HomeAssistantDiscovery(MqttClient& client, const HostInventory& inventory,
                                               LogWriter& log, DiscoveryTopics topics, QObject* parent)
    : QObject(parent), m_client(client), m_inventory(inventory), m_log(log), m_topics(std::move(topics))
{
    connect(&m_client, &MqttClient::connected, this, &HomeAssistantDiscovery::onConnected);
    connect(&m_client, &MqttClient::messageReceived, this, &HomeAssistantDiscovery::onMessage);
}

void HomeAssistantDiscovery::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    // Set before refresh(), which returns at once while this is false.
    m_enabled = enabled;
    if (enabled) {
        m_client.subscribe(wakeCommandFilter(m_topics), Qos);
        m_client.subscribe(m_topics.prefix + QStringLiteral("/button/+/config"), Qos);
        m_client.subscribe(m_topics.prefix + QStringLiteral("/binary_sensor/+/config"), Qos);
        refresh();
        return;
    }
    // A copy of the keys, because clearHost() removes entries from m_published during the loop.
    // The subscriptions are left in place; onMessage() ignores what they bring while disabled.
    const QList<QString> keys = m_published.keys();
    for (const QString& key : keys)
        clearHost(key);
}

// The values are positions in hostTable, good only until the table changes, so the map is built
// anew for each use.
QHash<QString, qint32> HomeAssistantDiscovery::hostsByKey() const
{
    // One device per card: the first host with a MAC speaks for it.
    QHash<QString, qint32> hosts;
    for (qint32 i = 0; i < m_inventory.hostCount; ++i) {
        const QString key = discoveryMacKey(m_inventory.hostTable.at(i).macAddress);
        if (!key.isEmpty() && !hosts.contains(key))
            hosts.insert(key, i);
    }
    return hosts;
}

void HomeAssistantDiscovery::refresh()
{
    if (!m_enabled)
        return;
    const QHash<QString, qint32> hosts = hostsByKey();
    for (auto it = hosts.cbegin(); it != hosts.cend(); ++it) {
        const HostRecord& host = m_inventory.hostTable.at(it.value());
        const QString relayTopic = m_relayTopicOf ? m_relayTopicOf(host) : QString();
        const Published next{buttonConfig(m_topics, host, relayTopic),
                             sensorConfig(m_topics, host, relayTopic), host.state};
        const auto before = m_published.constFind(it.key());
        publishHost(it.key(), next, before == m_published.cend() ? nullptr : &before.value());
    }
    const QList<QString> keys = m_published.keys();
    for (const QString& key : keys) {
        if (!hosts.contains(key))
            clearHost(key);
    }
}

void HomeAssistantDiscovery::publishHost(const QString& key, const Published& next, const Published* before)
{
    if (!before || before->button != next.button)
        m_client.publish(buttonConfigTopic(m_topics, key), next.button, Qos, true);
    if (!before || before->sensor != next.sensor)
        m_client.publish(sensorConfigTopic(m_topics, key), next.sensor, Qos, true);
    if (!before || before->state != next.state)
        m_client.publish(hostStateTopic(m_topics, key), hostStatePayload(next.state), Qos, true);
    // Comes last because before points into m_published, and inserting may overwrite or move that
    // entry.
    m_published.insert(key, next);
}

void HomeAssistantDiscovery::clearHost(const QString& key)
{
    // An empty retained message removes the retained one: Home Assistant drops the entity.
    m_client.publish(buttonConfigTopic(m_topics, key), QByteArray(), Qos, true);
    m_client.publish(sensorConfigTopic(m_topics, key), QByteArray(), Qos, true);
    m_client.publish(hostStateTopic(m_topics, key), QByteArray(), Qos, true);
    m_published.remove(key);
}

void HomeAssistantDiscovery::onConnected()
{
    if (!m_enabled)
        return;
    // The broker may have lost its retained messages (restarted without persistence): all again.
    m_published.clear();
    refresh();
}

void HomeAssistantDiscovery::onMessage(const QString& topic, const QByteArray& payload, bool retained)
{
    if (!m_enabled)
        return;
    const QString wakeKey = macKeyOfWakeCommand(m_topics, topic);
    if (!wakeKey.isEmpty()) {
        if (retained)
            return; // a press is an event: an old retained one must not wake anybody on connecting
        if (payload != PressPayload) {
            m_log.warning(
                QStringLiteral("Home Assistant: a message on %1 (%2 bytes) is no press and wakes nothing")
                    .arg(topic)
                    .arg(payload.size()));
            return;
        }
        const QHash<QString, qint32> hosts = hostsByKey();
        const auto host = hosts.constFind(wakeKey);
        if (host == hosts.cend()) {
            m_log.warning(QStringLiteral("Home Assistant: a wake for ") + wakeKey +
                          QStringLiteral(", which is no host of the list, is ignored"));
            return;
        }
        m_log.info(m_inventory.hostTable.at(host.value()).hostName +
                   QStringLiteral(": wake pressed in Home Assistant"));
        if (m_wake)
            m_wake(host.value());
        return;
    }
    // A config left by an earlier run (ours: it names our availability topic) for a host that is gone.
    if (!retained || payload.isEmpty() || !topic.startsWith(m_topics.prefix + QLatin1Char('/')))
        return;
    const QJsonObject config = QJsonDocument::fromJson(payload).object();
    // The first availability is the program's own; configs of earlier versions named it alone.
    const QString availability = config.contains(QStringLiteral("availability"))
                                     ? config.value(QStringLiteral("availability"))
                                           .toArray()
                                           .at(0)
                                           .toObject()
                                           .value(QStringLiteral("topic"))
                                           .toString()
                                     : config.value(QStringLiteral("availability_topic")).toString();
    if (availability != m_topics.availability)
        return;
    const QString key = config.value(QStringLiteral("unique_id")).toString().mid(8, 12);
    if (discoveryMacKey(key) != key || m_published.contains(key) || hostsByKey().contains(key))
        return;
    if (topic == buttonConfigTopic(m_topics, key) || topic == sensorConfigTopic(m_topics, key))
        clearHost(key);
}
