#include "sites/sitelink.h"

#include "core/hostinventory.h"
#include "core/logwriter.h"
#include "core/records.h"

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

using namespace SiteMessages;

SiteLink::SiteLink(HostInventory& inventory, LogWriter& log, QObject* parent)
    : QObject(parent), m_inventory(inventory), m_log(log)
{
    connect(&m_client, &MqttClient::connected, this, &SiteLink::onConnected);
    connect(&m_client, &MqttClient::messageReceived, this, &SiteLink::onMessage);
    connect(&m_client, &MqttClient::connectionLost, this, [this](const QString& reason) {
        // A refused login says so in plain words, once: trying again will not mend it by itself.
        if (m_client.loginRefused()) {
            if (!std::exchange(m_warnedRefused, true))
                m_log.error(
                    QStringLiteral("Sites: not authorised: the broker %1 refused the login (%2); check the "
                                   "user name and password (Options, Sites) and the broker's password file "
                                   "and ACL")
                        .arg(m_client.brokerText(), reason));
            return;
        }
        // Once until the next connection: a broker that stays away must not fill the log.
        if (m_warnedOffline)
            return;
        m_warnedOffline = true;
        m_log.warning(
            QStringLiteral("Sites: the broker %1 cannot be reached (%2); hosts of sites are woken and "
                           "shown once it can, local hosts as always")
                .arg(m_client.brokerText(), reason));
    });
    connect(&m_client, &MqttClient::publishRefused, this,
            [this](const QString& topic, const QString& reason) {
                m_log.warning(QStringLiteral("Sites: the broker refused a message on %1 (%2): see its ACL")
                                  .arg(topic, reason));
            });
    m_wakeTimer.setInterval(1000);
    connect(&m_wakeTimer, &QTimer::timeout, this, &SiteLink::checkWakeTimeouts);
    m_changeTimer.setSingleShot(true);
    m_changeTimer.setInterval(250);
    connect(&m_changeTimer, &QTimer::timeout, this, &SiteLink::hostStatesChanged);
}

void SiteLink::noteChanged()
{
    // A running timer is left alone, because restarting it at every message would put the signal
    // off for as long as messages keep coming. Changes at 0, 100 and 200 ms give one signal at
    // about 250 ms.
    if (!m_changeTimer.isActive())
        m_changeTimer.start();
}

bool SiteLink::start(const Config& config)
{
    stop();
    m_config = config;
    m_sites.clear();
    if ((config.map.isEmpty() && !config.connectWithoutSites) || config.brokerUrl.trimmed().isEmpty())
        return true;
    for (const QString& site : config.map.sites())
        m_sites.insert(site, {});
    m_probeTopic = probeTopic(QUuid::createUuid().toString(QUuid::WithoutBraces));
    m_probeSeen = false;
    m_indexValid = false; // the sites of the hosts follow the map
    MqttClient::Options options;
    options.url = config.brokerUrl;
    options.userName = config.userName;
    options.password = config.password;
    options.caFile = config.caFile;
    if (!config.statusTopic.isEmpty())
        options.will = {config.statusTopic, "offline", 1, true};
    // The commands' own expiry keeps them from arriving late; this session needs nothing kept.
    // States at QoS 0: they are retained and sent again at every connect, and a broker queues at most
    // max_queued_messages (1,000 by default) of a QoS 1 subscription, so thousands of retained states
    // at QoS 1 would be cut short.
    for (const QString& site : config.map.sites()) {
        m_client.subscribe(stateFilter(site), 0);
        m_client.subscribe(relayTopic(site), 1);
        m_client.subscribe(resultTopic(site), 1);
    }
    m_client.subscribe(m_probeTopic, 0);
    QString error;
    if (!m_client.start(options, &error)) {
        m_log.error(QStringLiteral("Sites: %1").arg(error));
        m_failure = error;
        refreshAll();
        return false;
    }
    m_active = true;
    m_warnedOffline = false;
    m_warnedRefused = false;
    refreshAll();
    return true;
}

void SiteLink::refuse(const SiteMap& map, const QString& reason)
{
    stop();
    m_config = Config{};
    m_config.map = map;
    m_sites.clear();
    for (const QString& site : map.sites())
        m_sites.insert(site, {});
    m_indexValid = false;
    m_failure = reason;
    refreshAll();
}

void SiteLink::stop()
{
    // A clean disconnect does not send the will: the program says it is gone itself.
    if (m_client.isConnected() && !m_config.statusTopic.isEmpty())
        m_client.publish(m_config.statusTopic, "offline", 1, true);
    m_client.stop();
    m_active = false;
    m_failure.clear();
    m_waking.clear();
    m_pendingWakes.clear();
    m_wakeTimer.stop();
}

QString SiteLink::siteOf(const HostRecord& host) const
{
    return m_config.map.siteOf(host);
}

std::optional<qint32> SiteLink::reportedState(const HostRecord& host) const
{
    if (!hasSites())
        return std::nullopt;
    const QString site = siteOf(host);
    if (site.isEmpty())
        return std::nullopt;
    return stateFor(m_sites.value(site), cardKey(compactMac(host.macAddress)), host.state);
}

SiteLink::CardKey SiteLink::cardKey(const QString& compactMac)
{
    if (compactMac.size() != 12)
        return 0;
    // The leading 1 ends up at bit 48 after twelve shifts of four bits, so a card of twelve zeros
    // still differs from 0, which means no card. "00000000000A" becomes 0x100000000000A.
    CardKey key = 1;
    for (const QChar c : compactMac) {
        const char16_t u = c.unicode();
        // Lower-case a to f count as invalid and give 0, so the text must come in upper case.
        const int digit = u >= u'0' && u <= u'9' ? u - u'0' : u >= u'A' && u <= u'F' ? u - u'A' + 10 : -1;
        if (digit < 0)
            return 0;
        key = (key << 4) | CardKey(digit);
    }
    return key;
}

void SiteLink::onConnected()
{
    if (m_warnedOffline)
        m_log.info(QStringLiteral("Sites: connected to the broker %1").arg(m_client.brokerText()));
    m_warnedOffline = false;
    m_warnedRefused = false;
    if (!m_config.statusTopic.isEmpty())
        m_client.publish(m_config.statusTopic, "online", 1, true);
    m_client.publish(m_probeTopic, "probe", 0, false);
}

std::optional<bool> SiteLink::sendWake(const HostRecord& host, quint16 port, QString* failure)
{
    if (!hasSites())
        return std::nullopt;
    const QString site = siteOf(host);
    if (site.isEmpty())
        return std::nullopt;
    // A local packet would never reach the site, and the run would claim a wake that did not happen.
    if (!m_active) {
        *failure = QStringLiteral("the link to site %1 is not running: %2").arg(site, m_failure);
        return false;
    }
    const QString mac = compactMac(host.macAddress);
    if (mac.isEmpty()) {
        *failure = QStringLiteral("invalid MAC address");
        return false;
    }
    const quint32 expiry = std::max<quint32>(m_config.wakeExpirySeconds, 1);
    const WakeCommand command{newWakeId(),
                              QDateTime::currentDateTimeUtc().addSecs(expiry),
                              mac,
                              host.hostName,
                              host.ipAddress,
                              host.subnetAddress,
                              host.subnetMask,
                              port};
    // The broker's expiry counts from the publish; the client lowers it by the time spent waiting.
    if (!m_client.publish(commandTopic(site), wakeCommandJson(command), 1, false, expiry)) {
        *failure = QStringLiteral("the wake command for site %1 could not be queued").arg(site);
        return false;
    }
    if (!m_client.isConnected())
        m_log.warning(QStringLiteral("Sites: %1 waits for the broker; its wake command expires in %2 s")
                          .arg(host.hostName)
                          .arg(expiry));
    else if (!m_sites.value(site).relayOnline)
        m_log.warning(
            QStringLiteral("Sites: the relay of site %1 is offline; the wake of %2 waits at the broker "
                           "for %3 s")
                .arg(site, host.hostName)
                .arg(expiry));
    else
        m_log.info(QStringLiteral("Sites: %1 is woken by the relay of site %2").arg(host.hostName, site));
    m_waking.insert(cardKey(mac), QDeadlineTimer(qint64(m_config.wakeTimeoutSeconds) * 1000));
    m_pendingWakes.insert(command.id, {site, host.hostName, cardKey(mac), command.deadline});
    m_wakeTimer.start();
    return true;
}

void SiteLink::onMessage(const QString& topic, const QByteArray& payload, bool)
{
    if (topic == m_probeTopic) {
        m_probeSeen = true;
        emit probeReturned();
        return;
    }
    const TopicParts parts = splitTopic(topic);
    const auto entry = parts.kind.isEmpty() ? m_sites.end() : m_sites.find(parts.site);
    if (entry == m_sites.end())
        return;
    SiteState& site = *entry;
    site.lastMessage = QDateTime::currentDateTimeUtc();
    if (parts.kind == u"relay") {
        const bool online = payload == "online";
        // Empty: the word was cleared, and no word is no relay.
        if (!online && payload != "offline" && !payload.isEmpty()) {
            m_log.warning(QStringLiteral("Sites: dropped a message on %1 (%2 bytes): not online or offline")
                              .arg(topic)
                              .arg(payload.size()));
            return;
        }
        if (site.relayOnline != online)
            m_log.info(QStringLiteral("Sites: the relay of site %1 is %2")
                           .arg(parts.site, online ? QStringLiteral("online") : QStringLiteral("offline")));
        if (site.relayOnline != online || !site.relayHeard)
            site.relaySince = site.lastMessage;
        site.relayOnline = online;
        site.relayHeard = true;
        applySite(parts.site);
        return;
    }
    if (parts.kind == u"result") {
        onResult(parts.site, payload);
        return;
    }
    if (parts.kind != u"state")
        return;
    const CardKey card = cardKey(parts.mac);
    if (payload.isEmpty()) {
        site.reports.remove(card); // a cleared retained state: the host left the relay's file
    } else {
        QString why;
        const std::optional<StateReport> report = parseStateReport(payload, &why);
        if (!report) {
            m_log.warning(QStringLiteral("Sites: dropped a message on %1 (%2 bytes): %3")
                              .arg(topic)
                              .arg(payload.size())
                              .arg(why));
            return;
        }
        site.reports.insert(card, report->state);
        if (report->state == ReportedState::Online)
            m_waking.remove(card);
    }
    bool changed = false;
    for (const qint32 index : hostsWithCard(card)) {
        if (m_slots.at(index).site == parts.site)
            changed = applyHost(index, site, card) || changed;
    }
    if (changed)
        noteChanged();
}

void SiteLink::onResult(const QString& site, const QByteArray& payload)
{
    QString why;
    const std::optional<WakeOutcome> outcome = parseWakeOutcome(payload, &why);
    if (!outcome) {
        m_log.warning(QStringLiteral("Sites: dropped a message on %1 (%2 bytes): %3")
                          .arg(resultTopic(site))
                          .arg(payload.size())
                          .arg(why));
        return;
    }
    const auto pending = m_pendingWakes.constFind(outcome->id);
    // Another program's wake, or one already answered.
    if (pending == m_pendingWakes.cend() || pending->site != site)
        return;
    const PendingWake wake = *pending;
    m_pendingWakes.erase(pending);
    switch (outcome->result) {
    case WakeResult::Woken:
        m_log.info(QStringLiteral("Sites: the relay of site %1 woke %2 %3")
                       .arg(site, wake.hostName, outcome->detail));
        return;
    case WakeResult::Expired:
        m_log.warning(QStringLiteral("Sites: the wake of %1 expired before the relay of site %2 took it (%3)")
                          .arg(wake.hostName, site, outcome->detail));
        break;
    case WakeResult::Refused:
    case WakeResult::Failed:
        m_log.warning(QStringLiteral("Sites: the relay of site %1 did not wake %2: %3")
                          .arg(site, wake.hostName, outcome->detail));
        break;
    }
    endWaking(wake.card);
}

// A host whose wake did not happen is no longer Starting: it shows what its relay reports.
void SiteLink::endWaking(CardKey card)
{
    if (!m_waking.remove(card))
        return;
    bool changed = false;
    for (const qint32 index : hostsWithCard(card)) {
        const QString site = m_slots.at(index).site;
        if (!site.isEmpty())
            changed = applyHost(index, m_sites.value(site), card) || changed;
    }
    if (changed)
        noteChanged();
}

qint32 SiteLink::stateFor(const SiteState& site, CardKey card, qint32 current) const
{
    const auto report = site.reports.constFind(card);
    // A report counts only while its relay is online: a host last reported Online reads
    // StateUnknown once the relay is gone.
    const bool reported = site.relayOnline && report != site.reports.cend();
    // A woken host stays Starting until its relay reports it online or its time is up, also while the
    // relay has not said anything yet (its retained states come before its word) or is away (the
    // command waits for it at the broker).
    if (current == StateStarting && m_waking.contains(card))
        return reported && *report == ReportedState::Online ? StateOnline : StateStarting;
    if (!reported)
        return StateUnknown;
    switch (*report) {
    case ReportedState::Online:
        return StateOnline;
    case ReportedState::Offline:
        return StateOffline;
    case ReportedState::Unknown:
        break;
    }
    return StateUnknown;
}

bool SiteLink::applyHost(qint32 index, const SiteState& site, CardKey card)
{
    const HostRecord& current = m_inventory.hostTable.at(index);
    const qint32 state = stateFor(site, card, current.state);
    // Equal states are not stored, so repeated retained messages cause no signal.
    if (state == current.state)
        return false;
    HostRecord host = current;
    host.state = state;
    host.waitSeconds = 0;
    m_inventory.hostTable.store(index, host);
    return true;
}

void SiteLink::applySite(const QString& site)
{
    const SiteState state = m_sites.value(site);
    bool changed = false;
    // hostsOfSite may rebuild the index, so m_slots is read only after it has returned. Storing a
    // new state leaves the card and addresses alone and keeps the index valid during the loop.
    for (const qint32 index : hostsOfSite(site))
        changed = applyHost(index, state, m_slots.at(index).card) || changed;
    if (changed)
        noteChanged();
}

QList<SiteLink::SiteSummary> SiteLink::summaries()
{
    QList<SiteSummary> list;
    if (!m_active)
        return list;
    for (const QString& name : m_config.map.sites()) {
        const SiteState state = m_sites.value(name);
        list.append({name, state.relayHeard ? std::optional<bool>(state.relayOnline) : std::nullopt,
                     state.relaySince, qint32(hostsOfSite(name).size()), state.lastMessage});
    }
    return list;
}

QByteArray SiteLink::summariesJson()
{
    const auto time = [](const QDateTime& when) {
        return when.isValid() ? when.toUTC().toString(Qt::ISODate) : QString();
    };
    QJsonArray array;
    for (const SiteSummary& site : summaries()) {
        array.append(QJsonObject{
            {QStringLiteral("name"), site.name},
            {QStringLiteral("relay"), !site.relayOnline   ? QStringLiteral("unknown")
                                      : *site.relayOnline ? QStringLiteral("online")
                                                          : QStringLiteral("offline")},
            {QStringLiteral("since"), time(site.relaySince)},
            {QStringLiteral("hosts"), site.hosts},
            {QStringLiteral("lastMessage"), time(site.lastMessage)},
        });
    }
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

void SiteLink::refreshAll()
{
    if (!hasSites())
        return;
    rebuildIndex();
    bool changed = false;
    for (auto it = m_siteIndex.cbegin(); it != m_siteIndex.cend(); ++it) {
        const SiteState state = m_sites.value(it.key());
        for (const qint32 index : it.value())
            changed = applyHost(index, state, m_slots.at(index).card) || changed;
    }
    if (changed)
        noteChanged();
}

void SiteLink::checkWakeTimeouts()
{
    QList<CardKey> expired;
    for (auto it = m_waking.cbegin(); it != m_waking.cend(); ++it) {
        if (it->hasExpired())
            expired.append(it.key());
    }
    bool changed = false;
    for (const CardKey card : expired) {
        m_waking.remove(card);
        for (const qint32 index : hostsWithCard(card)) {
            const QString site = m_slots.at(index).site;
            if (site.isEmpty())
                continue;
            m_log.warning(QStringLiteral("Sites: %1 did not come up within %2 s of its wake")
                              .arg(m_inventory.hostTable.at(index).hostName)
                              .arg(m_config.wakeTimeoutSeconds));
            changed = applyHost(index, m_sites.value(site), card) || changed;
        }
    }
    if (changed)
        noteChanged();
    const QDateTime late = QDateTime::currentDateTimeUtc().addMSecs(-ResultGraceMs);
    QList<QString> unanswered;
    for (auto it = m_pendingWakes.cbegin(); it != m_pendingWakes.cend(); ++it) {
        if (it->deadline < late)
            unanswered.append(it.key());
    }
    for (const QString& id : std::as_const(unanswered)) {
        const PendingWake wake = m_pendingWakes.take(id);
        m_log.warning(QStringLiteral("Sites: the wake of %1 expired: the relay of site %2 did not take it "
                                     "within %3 s")
                          .arg(wake.hostName, wake.site)
                          .arg(m_config.wakeExpirySeconds));
        endWaking(wake.card);
    }
    if (m_waking.isEmpty() && m_pendingWakes.isEmpty())
        m_wakeTimer.stop();
}

void SiteLink::rebuildIndex()
{
    const HostTable& hosts = m_inventory.hostTable;
    m_slots.clear();
    m_slots.reserve(hosts.size());
    m_cardIndex.clear();
    m_cardIndex.reserve(hosts.size());
    m_siteIndex.clear();
    for (qsizetype i = 0; i < hosts.size(); ++i) {
        const HostRecord& host = hosts.at(i);
        // Blank rows get a slot too, so that a position in m_slots is also the table index.
        IndexedSlot slot{host.macAddress, host.ipAddress, host.subnetAddress,
                         cardKey(compactMac(host.macAddress)), host.isBlank() ? QString() : siteOf(host)};
        // Rows without a valid card stay out, or they would all be found together under key 0.
        if (slot.card != 0)
            m_cardIndex.insert(slot.card, qint32(i));
        if (!slot.site.isEmpty())
            m_siteIndex[slot.site].append(qint32(i));
        m_slots.append(std::move(slot));
    }
    m_indexValid = true;
}

bool SiteLink::slotIsIndexed(qint32 index) const
{
    // The table may have become shorter than the index, so the row is checked against both before
    // it is read.
    if (index >= m_slots.size() || index >= m_inventory.hostTable.size())
        return false;
    const HostRecord& host = m_inventory.hostTable.at(index);
    const IndexedSlot& slot = m_slots.at(index);
    return host.macAddress == slot.macAddress && host.ipAddress == slot.ipAddress &&
           host.subnetAddress == slot.subnetAddress;
}

bool SiteLink::indexIsCurrent() const
{
    if (!m_indexValid || m_slots.size() != m_inventory.hostTable.size())
        return false;
    for (qint32 i = 0; i < qint32(m_slots.size()); ++i) {
        if (!slotIsIndexed(i))
            return false;
    }
    return true;
}

QList<qint32> SiteLink::hostsWithCard(CardKey card)
{
    if (!m_indexValid || m_slots.size() != m_inventory.hostTable.size())
        rebuildIndex();
    QList<qint32> found;
    for (auto it = m_cardIndex.constFind(card); it != m_cardIndex.cend() && it.key() == card; ++it)
        found.append(*it);
    // The table may have changed in place since the index was made.
    if (!std::all_of(found.cbegin(), found.cend(), [this](qint32 i) { return slotIsIndexed(i); })) {
        rebuildIndex();
        return hostsWithCard(card);
    }
    return found;
}

QList<qint32> SiteLink::hostsOfSite(const QString& site)
{
    if (!m_indexValid || m_slots.size() != m_inventory.hostTable.size())
        rebuildIndex();
    QList<qint32> found = m_siteIndex.value(site);
    if (!std::all_of(found.cbegin(), found.cend(), [this](qint32 i) { return slotIsIndexed(i); })) {
        rebuildIndex();
        found = m_siteIndex.value(site);
    }
    return found;
}

void SiteLink::followTable()
{
    if (hasSites() && !indexIsCurrent())
        refreshAll();
}

bool SiteLink::waitUntilDelivered(int milliseconds)
{
    if (!m_active || m_client.pendingPublishes() == 0)
        return true;
    QEventLoop loop;
    connect(&m_client, &MqttClient::allPublished, &loop, &QEventLoop::quit);
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
    // The count decides, not which signal ended the loop, so a delivery right at the time limit
    // still counts as success.
    const int left = m_client.pendingPublishes();
    if (left > 0)
        m_log.error(QStringLiteral("Sites: %1 wake command(s) did not reach the broker %2")
                        .arg(left)
                        .arg(m_client.brokerText()));
    return left == 0;
}

bool SiteLink::waitForRetainedStates(int milliseconds)
{
    if (!m_active)
        return true;
    if (!m_probeSeen) {
        QEventLoop loop;
        connect(this, &SiteLink::probeReturned, &loop, &QEventLoop::quit);
        QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
        loop.exec();
    }
    // Runs after a time-out as well, so the table shows whatever did arrive, while the result
    // tells the caller whether the probe came back.
    refreshAll();
    return m_probeSeen;
}
