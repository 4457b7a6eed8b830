#include "sites/relayservice.h"

#include "core/hostinventory.h"
#include "core/logwriter.h"
#include "core/records.h"
#include "mqtt/mqttclient.h"
#include "wake/magicpacket.h"

using namespace SiteMessages;

namespace {
ReportedState reportedState(qint32 state)
{
    return state == StateOnline ? ReportedState::Online : ReportedState::Offline;
}

// `since` goes out in whole seconds; kept so, the time read back from the broker compares equal.
QDateTime nowInSeconds()
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    return now.addMSecs(-now.time().msec());
}
} // namespace

RelayService::RelayService(MqttClient& client, HostInventory& inventory, LogWriter& log, QString site,
                           QList<Ipv4Subnet> subnets, SendWake sendWake, QObject* parent)
    : QObject(parent), m_client(client), m_inventory(inventory), m_log(log), m_site(std::move(site)),
      m_subnets(std::move(subnets)), m_sendWake(std::move(sendWake))
{}

void RelayService::start()
{
    connect(&m_client, &MqttClient::connected, this, &RelayService::onConnected);
    connect(&m_client, &MqttClient::messageReceived, this, &RelayService::onMessage);
    m_client.subscribe(commandTopic(m_site), 1);
    // What an earlier run left retained: states of hosts this relay no longer has are cleared.
    m_client.subscribe(stateFilter(m_site), 0);
}

bool RelayService::isOwnHost(const HostRecord& host) const
{
    return anySubnetContains(m_subnets, host.ipAddress);
}

void RelayService::onConnected()
{
    // SiteLink counts a host's report only while the relay's word is online, so this has to
    // replace the retained "offline" that the will may have left.
    m_client.publish(relayTopic(m_site), "online", 1, true);
    if (!m_probedOnce)
        return; // the first pass publishes them
    const HostTable& hosts = m_inventory.hostTable;
    for (qsizetype i = 0; i <= hosts.upperBound(); ++i) {
        if (!hosts.at(i).isBlank() && isOwnHost(hosts.at(i)))
            publishHost(hosts.at(i), true);
    }
}

void RelayService::publishChanges()
{
    const bool first = !m_probedOnce;
    m_probedOnce = true;
    const HostTable& hosts = m_inventory.hostTable;
    for (qsizetype i = 0; i <= hosts.upperBound(); ++i) {
        if (!hosts.at(i).isBlank() && isOwnHost(hosts.at(i)))
            publishHost(hosts.at(i), first);
    }
    // A host that left the table leaves the broker too.
    m_ownMacs.reset();
    const QSet<QString>& own = ownMacs();
    for (auto it = m_published.begin(); it != m_published.end();) {
        if (own.contains(it.key())) {
            ++it;
            continue;
        }
        clearState(it.key(), it->name);
        it = m_published.erase(it);
    }
}

const QSet<QString>& RelayService::ownMacs()
{
    if (m_ownMacs)
        return *m_ownMacs;
    QSet<QString> macs;
    const HostTable& hosts = m_inventory.hostTable;
    for (qsizetype i = 0; i <= hosts.upperBound(); ++i) {
        const HostRecord& host = hosts.at(i);
        if (!host.isBlank() && isOwnHost(host)) {
            const QString mac = compactMac(host.macAddress);
            if (!mac.isEmpty())
                macs.insert(mac);
        }
    }
    m_ownMacs = std::move(macs);
    return *m_ownMacs;
}

void RelayService::clearState(const QString& mac, const QString& name)
{
    // An empty retained message removes the retained one; the central program then forgets the host.
    m_client.publish(stateTopic(m_site, mac), QByteArray(), 1, true);
    m_log.info(
        QStringLiteral("Relay: cleared the state of %1 (%2): no longer a host of this relay").arg(name, mac));
}

void RelayService::publishHost(const HostRecord& host, bool force)
{
    const QString mac = compactMac(host.macAddress);
    if (mac.isEmpty())
        return;
    const ReportedState state = reportedState(host.state);
    auto known = m_published.find(mac);
    const bool changed = known == m_published.end() || known->state != state ||
                         known->name != host.hostName || known->ip != host.ipAddress;
    if (!changed && !force)
        return;
    if (changed) {
        QDateTime since = known != m_published.end() && known->state == state ? known->since : nowInSeconds();
        if (known == m_published.end()) {
            // What the broker kept from the relay's last run, when it still holds.
            const Earlier earlier = m_earlier.take(mac);
            if (earlier.since.isValid() && earlier.state == state && earlier.since < since)
                since = earlier.since;
        }
        known = m_published.insert(mac, {state, since, host.hostName, host.ipAddress});
    }
    // Away from the broker, only the latest states count: all of them go out on the connection.
    if (!m_client.isConnected())
        return;
    // QoS 1: a state must not be lost between relay and broker, or the central window stays wrong.
    m_client.publish(stateTopic(m_site, mac),
                     stateReportJson({host.hostName, host.ipAddress, state, known->since}), 1, true);
}

// Must run while the client can still send: on an orderly disconnect the broker discards the will,
// and the retained "online" would remain.
void RelayService::announceOffline()
{
    m_client.publish(relayTopic(m_site), "offline", 1, true);
}

QString RelayService::destinationOf(const WakeCommand& command) const
{
    if (!parseIpv4(command.subnet) || !parseIpv4(command.mask))
        return {};
    // An empty address passes here, and the destination alone then decides.
    if (!command.ip.isEmpty() && !anySubnetContains(m_subnets, command.ip))
        return {};
    const QString destination = MagicPacket::broadcastAddressOf(command.subnet, command.mask);
    // The limited broadcast stays on the relay's own LAN; anything else must lie inside its subnets.
    if (destination == u"255.255.255.255" || anySubnetContains(m_subnets, destination))
        return destination;
    return {};
}

void RelayService::onStateMessage(const QString& mac, const QByteArray& payload, bool retained)
{
    // Only what the broker kept from before counts; the relay's own states come back unretained.
    if (!retained || payload.isEmpty())
        return;
    QString why;
    const std::optional<StateReport> report = parseStateReport(payload, &why);
    if (!ownMacs().contains(mac)) {
        clearState(mac, report ? report->name : QStringLiteral("?"));
        return;
    }
    if (!report)
        return;
    // A state the host had before this relay started keeps the time it began.
    const auto known = m_published.find(mac);
    if (known == m_published.end()) {
        m_earlier.insert(mac, {report->state, report->since.toUTC()});
        return;
    }
    if (known->state != report->state || report->since >= known->since)
        return;
    known->since = report->since.toUTC();
    if (m_client.isConnected())
        m_client.publish(stateTopic(m_site, mac),
                         stateReportJson({known->name, known->ip, known->state, known->since}), 1, true);
}

void RelayService::onMessage(const QString& topic, const QByteArray& payload, bool retained)
{
    if (topic != commandTopic(m_site)) {
        const TopicParts parts = splitTopic(topic);
        if (parts.kind == u"state" && parts.site == m_site)
            onStateMessage(parts.mac, payload, retained);
        return;
    }
    if (retained) {
        // A retained command would run again on every connection of every relay.
        m_log.warning(QStringLiteral("Relay: dropped a retained wake command on %1").arg(topic));
        return;
    }
    QString why;
    const std::optional<WakeCommand> command = parseWakeCommand(payload, &why);
    if (!command) {
        m_log.warning(QStringLiteral("Relay: dropped a wake command on %1 (%2 bytes): %3")
                          .arg(topic)
                          .arg(payload.size())
                          .arg(why));
        return;
    }
    const QDateTime now = QDateTime::currentDateTimeUtc();
    forgetOldWakes(now);
    if (m_seenWakes.contains(command->id)) {
        m_log.info(QStringLiteral("Relay: ignored another copy of the wake of %1 (%2, id %3): one wake is "
                                  "carried out once")
                       .arg(command->name, command->mac, command->id));
        return;
    }
    const auto answer = [&](WakeResult result, const QString& detail) {
        m_client.publish(resultTopic(m_site),
                         wakeOutcomeJson({command->id, command->mac, command->name, result, detail}), 1,
                         false);
    };
    if (command->deadline > now.addSecs(MaxWakeLifetimeSeconds)) {
        const QString why = QStringLiteral("its deadline lies more than %1 s ahead (are the clocks in step?)")
                                .arg(MaxWakeLifetimeSeconds);
        m_log.warning(
            QStringLiteral("Relay: refused the wake of %1 (%2): %3").arg(command->name, command->mac, why));
        answer(WakeResult::Refused, why);
        return;
    }
    // Remembered for at least the expiry: a copy that comes later is past its deadline anyway.
    m_seenWakes.insert(command->id, std::max(command->deadline, now.addSecs(WakeExpirySeconds)));
    if (command->deadline < now) {
        const QString why = QStringLiteral("its deadline passed %1 s ago").arg(command->deadline.secsTo(now));
        m_log.warning(
            QStringLiteral("Relay: refused the wake of %1 (%2): %3").arg(command->name, command->mac, why));
        answer(WakeResult::Expired, why);
        return;
    }
    const QString destination = destinationOf(*command);
    if (destination.isEmpty()) {
        m_log.warning(
            QStringLiteral("Relay: refused the wake of %1 (%2): address %3, subnet %4 mask %5 lie outside "
                           "this relay's subnets")
                .arg(command->name, command->mac, command->ip, command->subnet, command->mask));
        answer(WakeResult::Refused, QStringLiteral("its address lies outside the relay's subnets"));
        return;
    }
    QString failure;
    if (!m_sendWake(*command, destination, &failure)) {
        m_log.warning(QStringLiteral("Relay: the wake of %1 (%2) could not be sent: %3")
                          .arg(command->name, command->mac, failure));
        answer(WakeResult::Failed, failure);
        return;
    }
    ++m_carriedOut;
    m_log.info(QStringLiteral("Relay: woke %1 (%2) through %3 port %4")
                   .arg(command->name, command->mac, destination)
                   .arg(command->port));
    answer(WakeResult::Woken, QStringLiteral("through %1 port %2").arg(destination).arg(command->port));
}

void RelayService::forgetOldWakes(const QDateTime& now)
{
    for (auto it = m_seenWakes.begin(); it != m_seenWakes.end();) {
        if (*it < now)
            it = m_seenWakes.erase(it);
        else
            ++it;
    }
}
