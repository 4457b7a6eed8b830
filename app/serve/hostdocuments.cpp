#include "serve/hostdocuments.h"

#include "core/groupmembers.h"
#include "core/hostinventory.h"
#include "core/statetexts.h"
#include "history/historycsv.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

namespace {
// The group names of each host, from the members each group's wake would find.
QList<QStringList> groupsOfHosts(const HostInventory& inventory)
{
    // The host indexes from groupMembers() address this list directly, so it has one entry per
    // host from the start; a host in no group keeps an empty one.
    QList<QStringList> groups(inventory.hostCount);
    for (const GroupRecord& group : inventory.groupTable) {
        if (group.groupName.isEmpty())
            continue;
        for (const qint32 host : groupMembers(inventory, group.groupName))
            groups[host].append(group.groupName);
    }
    return groups;
}

// A JSON string: quote, backslash and control characters escaped, the rest as UTF-8. Written by hand
// because building QJsonObjects costs about 6 µs a host, the whole answer for 100 hosts.
void appendJsonString(QByteArray& out, const QString& text)
{
    out += '"';
    const QByteArray utf8 = text.toUtf8();
    for (const char c : utf8) {
        // Where char is signed, the bytes of a non-ASCII letter are negative and would pass for
        // control characters below; as unsigned, 0xC3 stays above 0x20 and is copied as it is.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            static const char hex[] = "0123456789abcdef";
            out += "\\u00";
            out += hex[byte >> 4];
            out += hex[byte & 0xF];
        } else {
            out += c;
        }
    }
    out += '"';
}

void appendJsonStrings(QByteArray& out, const QStringList& texts)
{
    out += '[';
    for (qsizetype i = 0; i < texts.size(); ++i) {
        if (i > 0)
            out += ',';
        appendJsonString(out, texts[i]);
    }
    out += ']';
}

// Label values of the text format escape backslash, double quote and line feed.
QByteArray labelValue(const QString& text)
{
    QByteArray value = text.toUtf8();
    // Backslash goes first: done later, it would double the backslashes the other two replacements
    // add, and a"b would end as a\\"b instead of a\"b.
    value.replace('\\', "\\\\").replace('"', "\\\"").replace('\n', "\\n");
    return value;
}
} // namespace

QString webStateName(qint32 state)
{
    return stateKeyword(state);
}

QByteArray hostsDocument(const HostInventory& inventory, const LastSeen& lastSeen)
{
    const QList<QStringList> groups = groupsOfHosts(inventory);
    QByteArray out;
    out.reserve(160 * qsizetype(inventory.hostCount) + 2);
    out += '[';
    for (qint32 i = 0; i < inventory.hostCount; ++i) {
        const HostRecord& host = inventory.hostTable.at(i);
        out += i > 0 ? ",{\"name\":" : "{\"name\":";
        appendJsonString(out, host.hostName);
        out += ",\"ip\":";
        appendJsonString(out, host.ipAddress);
        out += ",\"mac\":";
        appendJsonString(out, host.macAddress);
        out += ",\"state\":";
        appendJsonString(out, webStateName(host.state));
        // Whether the state was checked against the host's MAC, and the other card that answered
        // (another device's, or a router's answering for several addresses).
        out += host.macChecked ? ",\"macChecked\":true" : ",\"macChecked\":false";
        out += ",\"foreignMac\":";
        appendJsonString(out, host.foreignMac.isEmpty() ? host.routerMac : host.foreignMac);
        out += ",\"groups\":";
        appendJsonStrings(out, groups[i]);
        out += ",\"comment\":";
        appendJsonString(out, host.comment);
        out +=
            inventory.wakeOnDemandWatched && host.wakeOnDemand ? ",\"onDemand\":true" : ",\"onDemand\":false";
        if (host.lastDemandAt != 0) {
            out += ",\"lastDemand\":{\"by\":";
            appendJsonString(out, host.lastDemandBy);
            out += ",\"at\":";
            appendJsonString(
                out, QDateTime::fromMSecsSinceEpoch(host.lastDemandAt, Qt::UTC).toString(Qt::ISODate));
            out += '}';
        }
        if (lastSeen) {
            out += ",\"lastSeen\":";
            if (const std::optional<qint64> seen = lastSeen(host.hostName))
                appendJsonString(out, isoTime(*seen));
            else
                out += "null";
        }
        out += '}';
    }
    out += ']';
    return out;
}

QByteArray groupsDocument(const HostInventory& inventory)
{
    QByteArray out = "[";
    for (const GroupRecord& group : inventory.groupTable) {
        if (group.groupName.isEmpty())
            continue;
        QStringList names;
        for (const qint32 host : groupMembers(inventory, group.groupName))
            names.append(inventory.hostTable.at(host).hostName);
        out += out.size() > 1 ? ",{\"name\":" : "{\"name\":";
        appendJsonString(out, group.groupName);
        out += ",\"comment\":";
        appendJsonString(out, group.comment);
        out += ",\"hosts\":";
        appendJsonStrings(out, names);
        out += '}';
    }
    out += ']';
    return out;
}

QByteArray metricsDocument(const HostInventory& inventory, quint64 wakesTotal)
{
    QByteArray text = "# HELP quorvel_host_up Whether the host answered its last echo probe.\n"
                      "# TYPE quorvel_host_up gauge\n";
    for (qint32 i = 0; i < inventory.hostCount; ++i) {
        const HostRecord& host = inventory.hostTable.at(i);
        // Only StateOnline counts as up; a host that is starting, shutting down or unknown gives
        // 0, as an offline one does.
        text += "quorvel_host_up{name=\"" + labelValue(host.hostName) + "\",ip=\"" +
                labelValue(host.ipAddress) + "\",mac=\"" + labelValue(host.macAddress) + "\"} " +
                (host.state == StateOnline ? "1" : "0") + '\n';
    }
    text += "# HELP quorvel_wakes_total Hosts woken by this process (window, timers, command line, web).\n"
            "# TYPE quorvel_wakes_total counter\n"
            "quorvel_wakes_total " +
            QByteArray::number(wakesTotal) + '\n';
    return text;
}

QByteArray uptimeMetrics(const QList<HostHistory>& hosts, qint64 now)
{
    struct Window
    {
        const char* name;
        qint64 ms;
    };
    static constexpr Window Windows[] = {
        {"24h", 24LL * 3600 * 1000}, {"7d", 7LL * 24 * 3600 * 1000}, {"30d", 30LL * 24 * 3600 * 1000}};
    QByteArray text =
        "# HELP quorvel_host_uptime_ratio Share of the window with a known state that the host was "
        "online.\n# TYPE quorvel_host_uptime_ratio gauge\n";
    for (const HostHistory& host : hosts) {
        for (const Window& window : Windows) {
            const std::optional<double> ratio = uptimeRatio(host.intervals, now - window.ms, now, now);
            if (!ratio)
                continue;
            text += "quorvel_host_uptime_ratio{name=\"" + labelValue(host.host) + "\",window=\"" +
                    window.name + "\"} " + QByteArray::number(*ratio, 'g', 6) + '\n';
        }
    }
    return text;
}

QByteArray historyDocument(const HostHistory& history)
{
    QJsonArray intervals;
    for (const StateInterval& interval : history.intervals)
        intervals.append(QJsonObject{{QStringLiteral("state"), interval.state},
                                     {QStringLiteral("from"), isoTime(interval.from)},
                                     {QStringLiteral("to"), interval.to ? QJsonValue(isoTime(*interval.to))
                                                                        : QJsonValue(QJsonValue::Null)}});
    QJsonArray wakes;
    QJsonArray shutdowns;
    for (const HostAction& action : history.actions) {
        if (action.kind == HostAction::Kind::Wake)
            wakes.append(QJsonObject{{QStringLiteral("at"), isoTime(action.at)},
                                     {QStringLiteral("by"), action.by},
                                     {QStringLiteral("cameUp"), action.succeeded}});
        else
            shutdowns.append(QJsonObject{{QStringLiteral("at"), isoTime(action.at)},
                                         {QStringLiteral("by"), action.by},
                                         {QStringLiteral("wentDown"), action.succeeded}});
    }
    return QJsonDocument(QJsonObject{{QStringLiteral("host"), history.host},
                                     {QStringLiteral("intervals"), intervals},
                                     {QStringLiteral("wakes"), wakes},
                                     {QStringLiteral("shutdowns"), shutdowns}})
        .toJson(QJsonDocument::Compact);
}
