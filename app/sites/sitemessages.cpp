#include "sites/sitemessages.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace SiteMessages {

namespace {

const QString Prefix = QStringLiteral("quorvel/");

std::optional<QJsonObject> parseObject(const QByteArray& payload, QString* why)
{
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
    if (field.isUndefined() && !required)
        return true;
    if (!field.isString()) {
        *why = QStringLiteral("\"%1\" is missing or not a string").arg(QLatin1String(key));
        return false;
    }
    *value = field.toString();
    return true;
}

} // namespace

bool isValidSiteName(const QString& site)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_.-]{1,64}$"));
    return pattern.match(site).hasMatch();
}

QString compactMac(const QString& mac)
{
    QString digits;
    for (const QChar c : mac) {
        if (c.isDigit() || (c.toLower() >= u'a' && c.toLower() <= u'f'))
            digits.append(c.toUpper());
        else if (c != u':' && c != u'-' && c != u'.' && c != u' ')
            return {};
    }
    return digits.size() == 12 ? digits : QString();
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
    return Prefix + site + QStringLiteral("/state/+");
}

QString relayTopic(const QString& site)
{
    return Prefix + site + QStringLiteral("/relay");
}

TopicParts splitTopic(const QString& topic)
{
    const QStringList parts = topic.split(QLatin1Char('/'));
    if (parts.size() < 3 || parts.at(0) != u"quorvel" || !isValidSiteName(parts.at(1)))
        return {};
    if (parts.size() == 3 && parts.at(2) == u"relay")
        return {parts.at(1), QStringLiteral("relay"), {}};
    if (parts.size() == 4 && parts.at(2) == u"cmd" && parts.at(3) == u"wake")
        return {parts.at(1), QStringLiteral("cmd"), {}};
    if (parts.size() == 4 && parts.at(2) == u"state" && compactMac(parts.at(3)) == parts.at(3))
        return {parts.at(1), QStringLiteral("state"), parts.at(3)};
    return {};
}

QByteArray wakeCommandJson(const WakeCommand& command)
{
    return QJsonDocument(QJsonObject{{QStringLiteral("mac"), command.mac},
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
    if (!takeString(*object, "mac", &mac, why) || !takeString(*object, "name", &command.name, why, false) ||
        !takeString(*object, "ip", &command.ip, why, false) ||
        !takeString(*object, "subnet", &command.subnet, why) ||
        !takeString(*object, "mask", &command.mask, why))
        return std::nullopt;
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
