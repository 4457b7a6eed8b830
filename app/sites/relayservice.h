#pragma once

#include "sites/sitemessages.h"
#include "sites/subnet.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSet>

#include <functional>
#include <optional>

class LogWriter;
class MqttClient;
struct HostInventory;
struct HostRecord;

// The relay of one site (`zuvo --relay`): carries out the site's wake commands on its own LAN and
// publishes the states its status cycle finds. Each wake is carried out once by its id, never after
// its deadline, and what became of it goes back on the site's result topic. It acts only inside its own
// subnets: a command for another address is refused and logged, so whoever may publish cannot use it to reach
// elsewhere.
//
// States go out retained, one message per host and change; all of them again after every
// (re)connection, since the broker may have lost them. A retained state of a host the relay no
// longer has (left by an earlier run with another hosts file) is cleared, and one of a host it has
// gives `since` when the state is still the same, so a restart of the relay does not reset it.
class RelayService : public QObject
{
    Q_OBJECT

public:
    // Sends the magic packets of one command; false with the reason when nothing went out.
    using SendWake = std::function<bool(const SiteMessages::WakeCommand& command, const QString& destination,
                                        QString* failure)>;

    RelayService(MqttClient& client, HostInventory& inventory, LogWriter& log, QString site,
                 QList<Ipv4Subnet> subnets, SendWake sendWake, QObject* parent = nullptr);

    // Subscribes to the command topic; to be called before the client starts.
    void start();
    // Whether the relay probes this host: only those inside its subnets.
    bool isOwnHost(const HostRecord& host) const;
    // After each probe pass: publishes the hosts whose state changed (all of them after the first pass).
    void publishChanges();
    // The will's counterpart for a clean end: "offline" retained, before the client stops.
    void announceOffline();

    // Where a command's packets would go (the broadcast address of its subnet and mask), or empty when
    // that is outside the relay's subnets.
    QString destinationOf(const SiteMessages::WakeCommand& command) const;

    qint64 commandsCarriedOut() const { return m_carriedOut; }

private:
    void onConnected();
    void onMessage(const QString& topic, const QByteArray& payload, bool retained);
    void onStateMessage(const QString& mac, const QByteArray& payload, bool retained);
    void publishHost(const HostRecord& host, bool force);
    // The cards of the hosts inside the relay's subnets, as of the last probe pass.
    const QSet<QString>& ownMacs();
    void clearState(const QString& mac, const QString& name);
    void forgetOldWakes(const QDateTime& now);

    struct Published
    {
        SiteMessages::ReportedState state;
        QDateTime since;
        QString name;
        QString ip;
    };

    MqttClient& m_client;
    HostInventory& m_inventory;
    LogWriter& m_log;
    QString m_site;
    QList<Ipv4Subnet> m_subnets;
    SendWake m_sendWake;
    bool m_probedOnce = false;
    QHash<QString, Published> m_published; // by compact MAC
    qint64 m_carriedOut = 0;
    std::optional<QSet<QString>> m_ownMacs;
    struct Earlier
    {
        SiteMessages::ReportedState state = SiteMessages::ReportedState::Unknown;
        QDateTime since;
    };
    QHash<QString, Earlier> m_earlier;     // by compact MAC: retained states of the last run, until published
    QHash<QString, QDateTime> m_seenWakes; // wake id to when it may be forgotten
};
