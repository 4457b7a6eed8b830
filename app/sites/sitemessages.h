#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

// The topics and messages between the central program and the relays of its sites:
//
//   quorvel/<site>/cmd/wake        {"id","deadline","mac","name","ip","subnet","mask","port"}
//                                  QoS 1, MQTT expiry = the time left until "deadline"
//   quorvel/<site>/result          {"id","mac","name","result","detail"}      QoS 1, what became of a wake
//   quorvel/<site>/state/<MAC>     {"name","ip","state","since"}               retained
//   quorvel/<site>/relay           online | offline                           retained, offline is the will
//   quorvel/central/probe/<id>     probe                                      the central program's own echo
//
// A wake's id is the same in every copy of it (a QoS 1 message may come twice), and a relay carries
// out one id once; its deadline (UTC) holds in every copy, so one re-sent late is refused.
// <MAC> is the card's twelve hexadecimal digits in capitals. Whatever comes from the broker is checked
// here before anything acts on it: size, JSON, the type of every field.
namespace SiteMessages {

inline constexpr qsizetype MaxMessageBytes = 64 * 1024;
inline constexpr quint32 WakeExpirySeconds = 60;
// A relay refuses a deadline further ahead: an id need not be remembered longer (clocks out of step,
// or a command made up by someone else).
inline constexpr qint64 MaxWakeLifetimeSeconds = 3600;

struct WakeCommand
{
    QString id;         // 1 to 64 letters, digits and "-"
    QDateTime deadline; // UTC; not carried out after it
    QString mac;        // twelve hexadecimal digits in capitals
    QString name;
    QString ip;
    QString subnet; // the subnet (broadcast) address of the host, as in its record
    QString mask;
    quint16 port = 9;
};

// A relay's states: what its probe found.
enum class ReportedState
{
    Online,
    Offline,
    Unknown,
};

// What a relay did with a wake.
enum class WakeResult
{
    Woken,
    Expired, // it came after its deadline
    Refused, // outside the relay's subnets
    Failed,  // the packets could not be sent
};

struct WakeOutcome
{
    QString id;
    QString mac;
    QString name;
    WakeResult result = WakeResult::Failed;
    QString detail; // why, in words
};

struct StateReport
{
    QString name;
    QString ip;
    ReportedState state = ReportedState::Unknown;
    QDateTime since; // UTC
};

// A site name is what may stand between two slashes of a topic: letters, digits, "-", "_" and ".".
bool isValidSiteName(QStringView site);
// Twelve hexadecimal digits in capitals, from any notation; empty when it is no MAC address.
QString compactMac(const QString& mac);

QString commandTopic(const QString& site);
QString stateTopic(const QString& site, const QString& mac);
QString stateFilter(const QString& site); // every host of the site
QString relayTopic(const QString& site);
QString resultTopic(const QString& site);
// A topic only one run of the central program uses, under the prefix the broker's ACL grants it:
// a denied publish makes Mosquitto drop the connection.
QString probeTopic(const QString& id);

// What a topic of ours names; kind is empty for any other topic.
struct TopicParts
{
    QString site;
    QString kind; // "cmd", "state", "relay" or "result"
    QString mac;  // of a state topic
};
TopicParts splitTopic(const QString& topic);

QByteArray wakeCommandJson(const WakeCommand& command);
// Nothing (with the reason) for a message too big, not a JSON object, or a field missing or of the
// wrong type; also for a MAC that is none, a port outside 1 to 65535, an id of other characters and a
// deadline that is no time.
std::optional<WakeCommand> parseWakeCommand(const QByteArray& payload, QString* why);
// A new id for a wake.
QString newWakeId();

QByteArray wakeOutcomeJson(const WakeOutcome& outcome);
std::optional<WakeOutcome> parseWakeOutcome(const QByteArray& payload, QString* why);
QString resultWord(WakeResult result);

QByteArray stateReportJson(const StateReport& report);
std::optional<StateReport> parseStateReport(const QByteArray& payload, QString* why);
QString stateWord(ReportedState state);

} // namespace SiteMessages
