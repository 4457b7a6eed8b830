#include "sites/sitemessages.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

#include <algorithm>
#include <iterator>

namespace SiteMessages {

namespace {

// splitTopic() compares the first topic level with its own literal, without the slash, so the two
// must change together.
const QString Prefix = QStringLiteral("quorvel/");

std::optional<QJsonObject> parseObject(const QByteArray& payload, QString* why)
{
    // The size is tested before parsing, so an oversized payload costs no JSON work.
    if (payload.size() > MaxMessageBytes) {
        *why = QStringLiteral("larger than %1 bytes").arg(MaxMessageBytes);
        return std::nullopt;
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(payload, &error);
    if (error.error != QJsonParseError::NoError) {
        *why = QStringLiteral("not JSON (%1)").arg(error.errorString());
        return std::nullopt;
    }
    // A top-level array such as [1] is valid JSON and gets past the syntax check, so it is turned
    // away here.
    if (!document.isObject()) {
        *why = QStringLiteral("not a JSON object");
        return std::nullopt;
    }
    return document.object();
}

bool takeString(const QJsonObject& object, const char* key, QString* value, QString* why,
                bool required = true)
{
    const QJsonValue field = object.value(QLatin1String(key));
    // An absent optional field succeeds and leaves `*value` as it was. A field that is present but
    // null is not undefined, so it fails the string test.
    if (field.isUndefined() && !required)
        return true;
    if (!field.isString()) {
        *why = QStringLiteral("\"%1\" is missing or not a string").arg(QLatin1String(key));
        return false;
    }
    *value = field.toString();
    return true;
}

bool isWakeId(QStringView id)
{
    return !id.isEmpty() && id.size() <= 64 && std::all_of(id.begin(), id.end(), [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'-';
    });
}

const char* const ResultWords[] = {"woken", "expired", "refused", "failed"};

} // namespace

// Keeping out "/", "+" and "#" holds a site to one topic level and stops it from acting as an MQTT
// wildcard in stateFilter(). Only ASCII letters pass, so an accented one is refused.
bool isValidSiteName(QStringView site)
{
    // By hand rather than by a regular expression: every message's topic is checked with it.
    return !site.isEmpty() && site.size() <= 64 && std::all_of(site.begin(), site.end(), [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') ||
               u == u'_' || u == u'.' || u == u'-';
    });
}

QString compactMac(const QString& mac)
{
    // Into a buffer of its own first: this runs for every host and every state message.
    char16_t digits[12];
    int count = 0;
    for (const QChar c : mac) {
        const char16_t u = c.unicode();
        if ((u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'F') || (u >= u'a' && u <= u'f')) {
            // A thirteenth digit is refused before it could be written past the end of the buffer.
            if (count == 12)
                return {};
            // Lower case moves down by 32, so "b" (98) becomes "B" (66). Separators are skipped
            // wherever they stand: "00:1a:2b:3c:4d:5e" and "001a.2b3c.4d5e" both give
            // "001A2B3C4D5E".
            digits[count++] = u >= u'a' ? char16_t(u - (u'a' - u'A')) : u;
        } else if (u != u':' && u != u'-' && u != u'.' && u != u' ') {
            return {};
        }
    }
    return count == 12 ? QString(reinterpret_cast<const QChar*>(digits), 12) : QString();
}

QString commandTopic(const QString& site)
{
    return Prefix + site + QStringLiteral("/cmd/wake");
}

QString stateTopic(const QString& site, const QString& mac)
{
    return Prefix + site + QStringLiteral("/state/") + compactMac(mac);
}

QString stateFilter(const QString& site)
{
    // "+" matches exactly one topic level in MQTT, here the MAC. This text is for subscribing
    // only; splitTopic() rejects it as a topic.
    return Prefix + site + QStringLiteral("/state/+");
}

QString relayTopic(const QString& site)
{
    return Prefix + site + QStringLiteral("/relay");
}

QString resultTopic(const QString& site)
{
    return Prefix + site + QStringLiteral("/result");
}

QString probeTopic(const QString& id)
{
    return Prefix + QStringLiteral("central/probe/") + id;
}

TopicParts splitTopic(const QString& topic)
{
    const QList<QStringView> parts = QStringView(topic).split(u'/');
    if (parts.size() < 3 || parts.at(0) != u"quorvel" || !isValidSiteName(parts.at(1)))
        return {};
    if (parts.size() == 3 && (parts.at(2) == u"relay" || parts.at(2) == u"result"))
        return {parts.at(1).toString(), parts.at(2).toString(), {}};
    if (parts.size() == 4 && parts.at(2) == u"cmd" && parts.at(3) == u"wake")
        return {parts.at(1).toString(), QStringLiteral("cmd"), {}};
    // A MAC as compactMac() writes it: twelve digits 0-9 and A-F.
    const auto isCompactMac = [](QStringView mac) {
        return mac.size() == 12 && std::all_of(mac.begin(), mac.end(), [](QChar c) {
                   return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F');
               });
    };
    if (parts.size() == 4 && parts.at(2) == u"state" && isCompactMac(parts.at(3)))
        return {parts.at(1).toString(), QStringLiteral("state"), parts.at(3).toString()};
    return {};
}

QByteArray wakeCommandJson(const WakeCommand& command)
{
    return QJsonDocument(
               QJsonObject{{QStringLiteral("id"), command.id},
                           {QStringLiteral("deadline"), command.deadline.toUTC().toString(Qt::ISODateWithMs)},
                           {QStringLiteral("mac"), command.mac},
                           {QStringLiteral("name"), command.name},
                           {QStringLiteral("ip"), command.ip},
                           {QStringLiteral("subnet"), command.subnet},
                           {QStringLiteral("mask"), command.mask},
                           {QStringLiteral("port"), int(command.port)}})
        .toJson(QJsonDocument::Compact);
}

std::optional<WakeCommand> parseWakeCommand(const QByteArray& payload, QString* why)
{
    const std::optional<QJsonObject> object = parseObject(payload, why);
    if (!object)
        return std::nullopt;
    WakeCommand command;
    QString mac;
    QString deadline;
    if (!takeString(*object, "id", &command.id, why) || !takeString(*object, "deadline", &deadline, why) ||
        !takeString(*object, "mac", &mac, why) || !takeString(*object, "name", &command.name, why, false) ||
        !takeString(*object, "ip", &command.ip, why, false) ||
        !takeString(*object, "subnet", &command.subnet, why) ||
        !takeString(*object, "mask", &command.mask, why))
        return std::nullopt;
    if (!isWakeId(command.id)) {
        *why = QStringLiteral("\"id\" is not 1 to 64 letters, digits and \"-\"");
        return std::nullopt;
    }
    command.deadline = QDateTime::fromString(deadline, Qt::ISODateWithMs);
    if (!command.deadline.isValid()) {
        *why = QStringLiteral("\"deadline\" is not an ISO 8601 time");
        return std::nullopt;
    }
    command.deadline = command.deadline.toUTC();
    command.mac = compactMac(mac);
    if (command.mac.isEmpty()) {
        *why = QStringLiteral("\"mac\" is no MAC address");
        return std::nullopt;
    }
    const QJsonValue port = object->value(QStringLiteral("port"));
    if (!port.isUndefined()) {
        const double number = port.toDouble(-1);
        if (!port.isDouble() || number < 1 || number > 65535 || number != double(int(number))) {
            *why = QStringLiteral("\"port\" is not a whole number from 1 to 65535");
            return std::nullopt;
        }
        command.port = quint16(number);
    }
    return command;
}

QString newWakeId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QString resultWord(WakeResult result)
{
    return QLatin1String(ResultWords[int(result)]);
}

QByteArray wakeOutcomeJson(const WakeOutcome& outcome)
{
    return QJsonDocument(QJsonObject{{QStringLiteral("id"), outcome.id},
                                     {QStringLiteral("mac"), outcome.mac},
                                     {QStringLiteral("name"), outcome.name},
                                     {QStringLiteral("result"), resultWord(outcome.result)},
                                     {QStringLiteral("detail"), outcome.detail}})
        .toJson(QJsonDocument::Compact);
}

std::optional<WakeOutcome> parseWakeOutcome(const QByteArray& payload, QString* why)
{
    const std::optional<QJsonObject> object = parseObject(payload, why);
    if (!object)
        return std::nullopt;
    WakeOutcome outcome;
    QString result;
    if (!takeString(*object, "id", &outcome.id, why) || !takeString(*object, "mac", &outcome.mac, why) ||
        !takeString(*object, "name", &outcome.name, why) || !takeString(*object, "result", &result, why) ||
        !takeString(*object, "detail", &outcome.detail, why))
        return std::nullopt;
    for (int i = 0; i < int(std::size(ResultWords)); ++i) {
        if (result == QLatin1String(ResultWords[i])) {
            outcome.result = WakeResult(i);
            return outcome;
        }
    }
    *why = QStringLiteral("\"result\" is not woken, expired, refused or failed");
    return std::nullopt;
}

QString stateWord(ReportedState state)
{
    switch (state) {
    case ReportedState::Online:
        return QStringLiteral("online");
    case ReportedState::Offline:
        return QStringLiteral("offline");
    case ReportedState::Unknown:
        break;
    }
    return QStringLiteral("unknown");
}

QByteArray stateReportJson(const StateReport& report)
{
    // The time is converted to UTC before it is written, so the text ends in "Z" and reads the
    // same in every time zone. Qt::ISODate keeps whole seconds only.
    return QJsonDocument(QJsonObject{{QStringLiteral("name"), report.name},
                                     {QStringLiteral("ip"), report.ip},
                                     {QStringLiteral("state"), stateWord(report.state)},
                                     {QStringLiteral("since"), report.since.toUTC().toString(Qt::ISODate)}})
        .toJson(QJsonDocument::Compact);
}

std::optional<StateReport> parseStateReport(const QByteArray& payload, QString* why)
{
    const std::optional<QJsonObject> object = parseObject(payload, why);
    if (!object)
        return std::nullopt;
    StateReport report;
    QString state;
    QString since;
    if (!takeString(*object, "name", &report.name, why) || !takeString(*object, "ip", &report.ip, why) ||
        !takeString(*object, "state", &state, why) || !takeString(*object, "since", &since, why))
        return std::nullopt;
    // These words must stay the same as those of stateWord(). The comparison is case-sensitive, so
    // "Online" is refused.
    if (state == u"online")
        report.state = ReportedState::Online;
    else if (state == u"offline")
        report.state = ReportedState::Offline;
    else if (state == u"unknown")
        report.state = ReportedState::Unknown;
    else {
        *why = QStringLiteral("\"state\" is not online, offline or unknown");
        return std::nullopt;
    }
    report.since = QDateTime::fromString(since, Qt::ISODate);
    if (!report.since.isValid()) {
        *why = QStringLiteral("\"since\" is not an ISO 8601 time");
        return std::nullopt;
    }
    return report;
}

} // namespace SiteMessages
