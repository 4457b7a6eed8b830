#include "homeassistant/discoveryconfig.h"

#include "core/records.h"
#include "core/statetexts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
// HomeAssistantDiscovery::onMessage() cuts the key out of this id by position, skipping the 8
// characters in front, so a prefix of another length needs a change there too.
QString objectId(const QString& macKey)
{
    return QStringLiteral("quorvel_") + macKey;
}

QString colonMac(const QString& macKey)
{
    QString mac;
    for (int i = 0; i < 12; i += 2)
        mac += (i ? QStringLiteral(":") : QString()) + macKey.mid(i, 2);
    return mac;
}

QJsonObject device(const HostRecord& host, const QString& macKey)
{
    return {
        {QStringLiteral("identifiers"), QJsonArray{objectId(macKey)}},
        {QStringLiteral("connections"), QJsonArray{QJsonArray{QStringLiteral("mac"), colonMac(macKey)}}},
        {QStringLiteral("name"), host.hostName},
        {QStringLiteral("manufacturer"), QStringLiteral("Quorvel")},
        {QStringLiteral("model"), QStringLiteral("Wake-on-LAN host")},
    };
}

QJsonObject availabilityOf(const QString& topic)
{
    return {{QStringLiteral("topic"), topic},
            {QStringLiteral("payload_available"), QStringLiteral("online")},
            {QStringLiteral("payload_not_available"), QStringLiteral("offline")}};
}

// Available only while every topic says so: the program, and the relay a site host depends on. A
// host behind a dead relay is unavailable, not off.
void addAvailability(QJsonObject& config, const DiscoveryTopics& topics, const QString& relayTopic)
{
    QJsonArray list{availabilityOf(topics.availability)};
    if (!relayTopic.isEmpty())
        list.append(availabilityOf(relayTopic));
    config.insert(QStringLiteral("availability"), list);
    config.insert(QStringLiteral("availability_mode"), QStringLiteral("all"));
}
} // namespace

QString discoveryMacKey(const QString& macAddress)
{
    QString key;
    for (const QChar c : macAddress) {
        if (c.isLetterOrNumber())
            key += c.toLower();
        else if (c != QLatin1Char(':') && c != QLatin1Char('-') && c != QLatin1Char('.'))
            return {};
    }
    // The first loop lets through letters and digits of any script, so g to z and the like are
    // turned away here.
    for (const QChar c : key) {
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
              (c >= QLatin1Char('a') && c <= QLatin1Char('f'))))
            return {};
    }
    // Separators are dropped wherever they stand: AA-BB-CC-00-11-22 and aabb.cc00.1122 both give
    // aabbcc001122.
    return key.size() == 12 ? key : QString();
}

QString buttonConfigTopic(const DiscoveryTopics& topics, const QString& macKey)
{
    return topics.prefix + QStringLiteral("/button/") + objectId(macKey) + QStringLiteral("_wake/config");
}

QString sensorConfigTopic(const DiscoveryTopics& topics, const QString& macKey)
{
    return topics.prefix + QStringLiteral("/binary_sensor/") + objectId(macKey) + QStringLiteral("/config");
}

QString wakeCommandTopic(const DiscoveryTopics& topics, const QString& macKey)
{
    return topics.base + QStringLiteral("/ha/") + macKey + QStringLiteral("/wake");
}

QString hostStateTopic(const DiscoveryTopics& topics, const QString& macKey)
{
    return topics.base + QStringLiteral("/ha/") + macKey + QStringLiteral("/state");
}

QString wakeCommandFilter(const DiscoveryTopics& topics)
{
    // The plus sign matches exactly one topic level, the one that holds the key.
    return topics.base + QStringLiteral("/ha/+/wake");
}

QString macKeyOfWakeCommand(const DiscoveryTopics& topics, const QString& topic)
{
    const QString head = topics.base + QStringLiteral("/ha/");
    const QString tail = QStringLiteral("/wake");
    // The exact length ensures that 12 characters lie between head and tail, so the two cannot
    // overlap.
    if (!topic.startsWith(head) || !topic.endsWith(tail) || topic.size() != head.size() + 12 + tail.size())
        return {};
    const QString key = topic.mid(head.size(), 12);
    // Only the normalised spelling counts: AABBCC001122 would come back in lower case, differ and
    // be refused.
    return discoveryMacKey(key) == key ? key : QString();
}

QByteArray buttonConfig(const DiscoveryTopics& topics, const HostRecord& host, const QString& relayTopic)
{
    const QString key = discoveryMacKey(host.macAddress);
    QJsonObject config{
        {QStringLiteral("name"), QStringLiteral("Wake")},
        {QStringLiteral("unique_id"), QString(objectId(key) + QStringLiteral("_wake"))},
        {QStringLiteral("default_entity_id"),
         QString(QStringLiteral("button.") + objectId(key) + QStringLiteral("_wake"))},
        {QStringLiteral("command_topic"), wakeCommandTopic(topics, key)},
        {QStringLiteral("payload_press"), QString::fromLatin1(PressPayload)},
        {QStringLiteral("icon"), QStringLiteral("mdi:power")},
        {QStringLiteral("device"), device(host, key)},
    };
    addAvailability(config, topics, relayTopic);
    return QJsonDocument(config).toJson(QJsonDocument::Compact);
}

QByteArray sensorConfig(const DiscoveryTopics& topics, const HostRecord& host, const QString& relayTopic)
{
    const QString key = discoveryMacKey(host.macAddress);
    QJsonObject config{
        {QStringLiteral("name"), QStringLiteral("Online")},
        {QStringLiteral("unique_id"), objectId(key)},
        {QStringLiteral("default_entity_id"), QString(QStringLiteral("binary_sensor.") + objectId(key))},
        {QStringLiteral("device_class"), QStringLiteral("connectivity")},
        {QStringLiteral("state_topic"), hostStateTopic(topics, key)},
        // "None" leaves the sensor unknown: a state nobody knows is neither on nor off.
        {QStringLiteral("value_template"),
         QStringLiteral("{% if value_json.state in ['online', 'shutting-down'] %}ON"
                        "{% elif value_json.state in ['offline', 'starting'] %}OFF"
                        "{% else %}None{% endif %}")},
        {QStringLiteral("json_attributes_topic"), hostStateTopic(topics, key)},
        {QStringLiteral("device"), device(host, key)},
    };
    addAvailability(config, topics, relayTopic);
    return QJsonDocument(config).toJson(QJsonDocument::Compact);
}

QByteArray hostStatePayload(qint32 state)
{
    return QJsonDocument(QJsonObject{{QStringLiteral("state"), stateKeyword(state)}})
        .toJson(QJsonDocument::Compact);
}
