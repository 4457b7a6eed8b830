#pragma once

#include "mqtt/mqttclient.h"
#include "sites/sitemap.h"
#include "sites/sitemessages.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QHash>
#include <QObject>
#include <QTimer>

#include <optional>

class LogWriter;
struct HostInventory;
struct HostRecord;

// The central program's side of the sites: hosts whose subnet belongs to a site are woken by a
// command to that site's relay (QoS 1, with an id and a deadline 60 s ahead) instead of a local
// packet; what the relay did with it, or that nothing came before the deadline, is logged. They take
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
        // How long a wake command may take to reach its relay: its deadline lies this far ahead.
        quint32 wakeExpirySeconds = SiteMessages::WakeExpirySeconds;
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
    // The sites cannot be reached in this run (`reason`, e.g. a refused password file): their hosts
    // are still theirs, so they are neither woken nor probed here. They show unknown, and a wake of
    // one fails with the reason.
    void refuse(const SiteMap& map, const QString& reason);
    void stop();
    bool isActive() const { return m_active; }
    // Why the sites cannot be reached; empty unless refused or the link could not start.
    QString failure() const { return m_failure; }
    MqttClient& client() { return m_client; }

    // The site of a host; empty when it is woken and probed here.
    QString siteOf(const HostRecord& host) const;
    bool isSiteHost(const HostRecord& host) const { return hasSites() && !siteOf(host).isEmpty(); }
    // The state a host of a site has by its relay's reports; nothing for a host probed here.
    std::optional<qint32> reportedState(const HostRecord& host) const;

    // Nothing for a host of no site; otherwise whether the command was handed to the broker (or to the
    // queue while the broker is away).
    std::optional<bool> sendWake(const HostRecord& host, quint16 port, QString* failure);

    // Runs the event loop until every wake command has reached the broker, or until the time is up
    // (false; what was not delivered is logged).
    bool waitUntilDelivered(int milliseconds);
    // Runs the event loop until the broker has handed over its retained states and relay words (a
    // probe of our own publish comes back after them), or until the time is up (false).
    bool waitForRetainedStates(int milliseconds);

    // The sites as GET /api/v1/sites, the page and the window show them: name, the relay's word
    // (online, offline or unknown while nothing came) and since when this program knows it, the hosts
    // of the table in the site, and when the last message from the site came.
    struct SiteSummary
    {
        QString name;
        std::optional<bool> relayOnline;
        QDateTime relaySince; // UTC
        qint32 hosts = 0;
        QDateTime lastMessage; // UTC
    };
    QList<SiteSummary> summaries();
    // The same as the JSON array of GET /api/v1/sites.
    QByteArray summariesJson();

    // Sets every site host's state from what is known (after loading a hosts file).
    void refreshAll();
    // The same when a host's card or address has changed in place since the last look (an edit);
    // otherwise only a comparison of each slot with what was indexed.
    void followTable();

    static constexpr quint32 WakeExpirySeconds = SiteMessages::WakeExpirySeconds;
    // How long after a wake's deadline its relay's answer is still awaited before it counts as expired.
    static constexpr int ResultGraceMs = 5000;

signals:
    // States of site hosts were set (at most four times a second, however many messages came).
    void hostStatesChanged();
    void probeReturned();

private:
    // A card as a number: the twelve hexadecimal digits with bit 48 set, 0 for none. Cheaper to hash
    // and compare than its text, which matters at tens of thousands of state messages a second.
    using CardKey = quint64;
    static CardKey cardKey(const QString& compactMac);

    struct SiteState
    {
        bool relayOnline = false;
        bool relayHeard = false;
        QDateTime relaySince;
        QDateTime lastMessage;
        QHash<CardKey, SiteMessages::ReportedState> reports;
    };

    // Sites are set up with a broker, whether or not the link runs.
    bool hasSites() const { return m_active || !m_failure.isEmpty(); }
    void onConnected();
    void onMessage(const QString& topic, const QByteArray& payload, bool retained);
    void onResult(const QString& site, const QByteArray& payload);
    void endWaking(CardKey card);
    void applySite(const QString& site);
    bool applyHost(qint32 index, const SiteState& site, CardKey card);
    void checkWakeTimeouts();
    QList<qint32> hostsWithCard(CardKey card);
    QList<qint32> hostsOfSite(const QString& site);
    void rebuildIndex();
    bool slotIsIndexed(qint32 index) const;
    bool indexIsCurrent() const;
    void noteChanged();
    qint32 stateFor(const SiteState& site, CardKey card, qint32 current) const;

    HostInventory& m_inventory;
    LogWriter& m_log;
    MqttClient m_client;
    Config m_config;
    bool m_active = false;
    QString m_failure;
    bool m_warnedOffline = false;
    bool m_warnedRefused = false;
    QHash<QString, SiteState> m_sites;
    QHash<CardKey, QDeadlineTimer> m_waking; // the card of a woken site host, until its time-out
    struct PendingWake
    {
        QString site;
        QString hostName;
        CardKey card = 0;
        QDateTime deadline;
    };
    QHash<QString, PendingWake> m_pendingWakes; // by wake id, until its relay answers or it expires
    QTimer m_wakeTimer;
    // Where the cards and each site's hosts are in the table, so that a state message costs a look-up
    // rather than a walk over the table. A slot counts as indexed while its card and addresses are
    // the strings it was indexed with; the index is made again when one is not.
    struct IndexedSlot
    {
        QString macAddress;
        QString ipAddress;
        QString subnetAddress;
        CardKey card = 0;
        QString site;
    };
    QList<IndexedSlot> m_slots; // by table index
    QMultiHash<CardKey, qint32> m_cardIndex;
    QHash<QString, QList<qint32>> m_siteIndex;
    bool m_indexValid = false;
    QTimer m_changeTimer; // gathers many state messages into one hostStatesChanged
    QString m_probeTopic;
    bool m_probeSeen = false;
};
