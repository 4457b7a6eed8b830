#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

struct HostRecord;

// Where Home Assistant finds the program's hosts: its discovery prefix, the program's own topics
// (wake commands and states under `base`) and the topic of the program's will, which says
// "online" or "offline" and stands for every entity's availability.
struct DiscoveryTopics
{
    QString prefix = QStringLiteral("homeassistant");
    QString base = QStringLiteral("quorvel/central");
    QString availability = QStringLiteral("quorvel/central/status");
};

// The MAC address as the topics spell it: twelve lower-case hex digits; empty when it is no MAC.
QString discoveryMacKey(const QString& macAddress);

QString buttonConfigTopic(const DiscoveryTopics& topics, const QString& macKey);
QString sensorConfigTopic(const DiscoveryTopics& topics, const QString& macKey);
QString wakeCommandTopic(const DiscoveryTopics& topics, const QString& macKey);
QString hostStateTopic(const DiscoveryTopics& topics, const QString& macKey);
// The filter that takes every host's wake command.
QString wakeCommandFilter(const DiscoveryTopics& topics);
// The MAC key of a wake command's topic; empty for any other topic.
QString macKeyOfWakeCommand(const DiscoveryTopics& topics, const QString& topic);

// The retained configs of one host: a button that wakes it and a binary sensor of its state, both
// of one device (the host), available while the program's will topic says "online" and, for a host
// woken and probed by a relay, while `relayTopic` (the relay's will topic) says so too.
QByteArray buttonConfig(const DiscoveryTopics& topics, const HostRecord& host,
                        const QString& relayTopic = {});
QByteArray sensorConfig(const DiscoveryTopics& topics, const HostRecord& host,
                        const QString& relayTopic = {});
// The one payload of a press, as the button config names it.
inline constexpr QByteArrayView PressPayload = "PRESS";
// The state topic's payload: {"state":"online"} (the web API's words).
QByteArray hostStatePayload(qint32 state);
