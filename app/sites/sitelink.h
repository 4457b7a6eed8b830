#pragma once

#include "mqtt/mqttclient.h"
#include "sites/sitemap.h"
#include "sites/sitemessages.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QObject>
#include <QTimer>

#include <optional>

class LogWriter;
struct HostInventory;
struct HostRecord;

// The central program's side of the sites: hosts whose subnet belongs to a site are woken by a
// command to that site's relay (QoS 1, expiring after 60 s) instead of a local packet, and take
// their states from what the relay publishes, never from a local probe. While a site's relay is
// offline (its will) or has not said anything yet, its hosts are `unknown`.
class SiteLink : public QObject
{
    Q_OBJECT

public:
    struct Config
    {
        QString brokerUrl;
        QString userName;
        QByteArray password;
        QString caFile;
        SiteMap map;
        // How long a woken site host stays Starting without an Online from its relay.
        qint32 wakeTimeoutSeconds = 120;
        // The program's own topic: "online" (retained) while connected, "offline" as its will and
        // when it stops. Empty for short runs, which must not speak for the running program.
        QString statusTopic;
        // Connects to the broker even without sites (others use the connection).
        bool connectWithoutSites = false;
    };

    SiteLink(HostInventory& inventory, LogWriter& log, QObject* parent = nullptr);

    // Connects when there are sites (or connectWithoutSites) and a broker; false (logged) when the
    // address is unusable. Does nothing and returns true otherwise.
    bool start(const Config& config);
    void stop();
    bool isActive() const { return m_active; }
    MqttClient& client() { return m_client; }

    // The site of a host; empty when it is woken and probed here.
    QString siteOf(const HostRecord& host) const;
    bool isSiteHost(const HostRecord& host) const { return m_active && !siteOf(host).isEmpty(); }

    // Nothing for a host of no site; otherwise whether the command was handed to the broker (or to the
    // queue while the broker is away).
    std::optional<bool> sendWake(const HostRecord& host, quint16 port, QString* failure);

    // Runs the event loop until every wake command has reached the broker, or until the time is up
    // (false; what was not delivered is logged).
    bool waitUntilDelivered(int milliseconds);
    // Runs the event loop until the broker has handed over its retained states and relay words (a
    // probe of our own publish comes back after them), or until the time is up (false).
    bool waitForRetainedStates(int milliseconds);

    // Sets every site host's state from what is known (after loading a hosts file).
    void refreshAll();

    static constexpr quint32 WakeExpirySeconds = SiteMessages::WakeExpirySeconds;

signals:
    // States of site hosts were set (at most four times a second, however many messages came).
    void hostStatesChanged();
    void probeReturned();

private:
    struct SiteState
    {
        bool relayOnline = false;
        QHash<QString, SiteMessages::StateReport> reports; // by compact MAC
    };

    void onConnected();
    void onMessage(const QString& topic, const QByteArray& payload, bool retained);
    void applySite(const QString& site);
    bool applyHost(qint32 index, const QString& site);
    void checkWakeTimeouts();
    QList<qint32> hostsWithMac(const QString& mac);
    void noteChanged();
    qint32 stateFor(const QString& site, const QString& mac, qint32 current) const;

    HostInventory& m_inventory;
    LogWriter& m_log;
    MqttClient m_client;
    Config m_config;
    bool m_active = false;
    bool m_warnedOffline = false;
    QHash<QString, SiteState> m_sites;
    QHash<QString, QDeadlineTimer> m_waking; // compact MAC of a woken site host, until its time-out
    QTimer m_wakeTimer;
    QHash<QString, QList<qint32>> m_macIndex;
    qsizetype m_indexedSize = -1;
    QTimer m_changeTimer; // gathers many state messages into one hostStatesChanged
    QString m_probeTopic;
    bool m_probeSeen = false;
};
