#pragma once

#include "homeassistant/discoveryconfig.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <functional>

class LogWriter;
class MqttClient;
struct HostInventory;
struct HostRecord;

// Home Assistant's MQTT discovery for the hosts of the table: per host (by MAC) a retained
// button config (pressing it publishes to the host's wake topic, which this class takes and turns
// into a wake) and a retained binary-sensor config with the host's state topic. refresh() after a
// display pass publishes what changed (new and renamed hosts, states) and clears the retained
// configs of removed hosts with empty retained messages; every (re)connection publishes all again.
// At each connection it also clears configs of its own (same availability topic) left on the
// broker by an earlier run for hosts that are no longer in the table.
class HomeAssistantDiscovery : public QObject
{
    Q_OBJECT
public:
    using WakeRequest = std::function<void(qint32 hostIndex)>;
    // The will topic of the relay that wakes and probes a host; empty for a host of this program.
    using RelayTopicOf = std::function<QString(const HostRecord& host)>;

    HomeAssistantDiscovery(MqttClient& client, const HostInventory& inventory, LogWriter& log,
                           DiscoveryTopics topics = {}, QObject* parent = nullptr);

    void setWakeRequest(WakeRequest wake) { m_wake = std::move(wake); }
    void setRelayTopicOf(RelayTopicOf relayTopicOf) { m_relayTopicOf = std::move(relayTopicOf); }
    // Off clears every config published in this run; on publishes all.
    void setEnabled(bool enabled);
    bool isEnabled() const { return m_enabled; }
    void refresh();

    const DiscoveryTopics& topics() const { return m_topics; }

private:
    struct Published
    {
        QByteArray button;
        QByteArray sensor;
        qint32 state = -1;
    };

    void onConnected();
    void onMessage(const QString& topic, const QByteArray& payload, bool retained);
    void publishHost(const QString& key, const Published& next, const Published* before);
    void clearHost(const QString& key);
    QHash<QString, qint32> hostsByKey() const;

    MqttClient& m_client;
    const HostInventory& m_inventory;
    LogWriter& m_log;
    DiscoveryTopics m_topics;
    WakeRequest m_wake;
    RelayTopicOf m_relayTopicOf;
    bool m_enabled = false;
    QHash<QString, Published> m_published; // by MAC key
};
