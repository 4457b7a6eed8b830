#include "serve/hostdocuments.h"

#include "core/groupmembers.h"
#include "core/hostinventory.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
// The group names of each host, from the members each group's wake would find.
QList<QStringList> groupsOfHosts(const HostInventory& inventory)
{
    QList<QStringList> groups(inventory.HostCount);
    for (const GroupRecord& group : inventory.GroupTable) {
        if (group.GroupName.isEmpty())
            continue;
        for (const qint32 host : groupMembers(inventory, group.GroupName))
            groups[host].append(group.GroupName);
    }
    return groups;
}

// Label values of the text format escape backslash, double quote and line feed.
QByteArray labelValue(const QString& text)
{
    QByteArray value = text.toUtf8();
    value.replace('\\', "\\\\").replace('"', "\\\"").replace('\n', "\\n");
    return value;
}
} // namespace

QString webStateName(qint32 state)
{
    switch (state) {
    case StateOnline:
        return QStringLiteral("online");
    case StateOffline:
        return QStringLiteral("offline");
    case StateStarting:
        return QStringLiteral("starting");
    case StateShuttingDown:
        return QStringLiteral("shutting-down");
    default:
        return QStringLiteral("unknown");
    }
}

QByteArray hostsDocument(const HostInventory& inventory)
{
    const QList<QStringList> groups = groupsOfHosts(inventory);
    QJsonArray hosts;
    for (qint32 i = 0; i < inventory.HostCount; ++i) {
        const HostRecord& host = inventory.HostTable.at(i);
        hosts.append(QJsonObject{{QStringLiteral("name"), host.HostName},
                                 {QStringLiteral("ip"), host.IPAddress},
                                 {QStringLiteral("mac"), host.MACAddress},
                                 {QStringLiteral("state"), webStateName(host.State)},
                                 {QStringLiteral("groups"), QJsonArray::fromStringList(groups[i])},
                                 {QStringLiteral("comment"), host.Comment}});
    }
    return QJsonDocument(hosts).toJson(QJsonDocument::Compact);
}

QByteArray groupsDocument(const HostInventory& inventory)
{
    QJsonArray groups;
    for (const GroupRecord& group : inventory.GroupTable) {
        if (group.GroupName.isEmpty())
            continue;
        QStringList names;
        for (const qint32 host : groupMembers(inventory, group.GroupName))
            names.append(inventory.HostTable.at(host).HostName);
        groups.append(QJsonObject{{QStringLiteral("name"), group.GroupName},
                                  {QStringLiteral("comment"), group.Comment},
                                  {QStringLiteral("hosts"), QJsonArray::fromStringList(names)}});
    }
    return QJsonDocument(groups).toJson(QJsonDocument::Compact);
}

QByteArray metricsDocument(const HostInventory& inventory, quint64 wakesTotal)
{
    QByteArray text = "# HELP quorvel_host_up Whether the host answered its last echo probe.\n"
                      "# TYPE quorvel_host_up gauge\n";
    for (qint32 i = 0; i < inventory.HostCount; ++i) {
        const HostRecord& host = inventory.HostTable.at(i);
        text += "quorvel_host_up{name=\"" + labelValue(host.HostName) + "\",ip=\"" +
                labelValue(host.IPAddress) + "\",mac=\"" + labelValue(host.MACAddress) + "\"} " +
                (host.State == StateOnline ? "1" : "0") + '\n';
    }
    text += "# HELP quorvel_wakes_total Wake requests sent through the web server.\n"
            "# TYPE quorvel_wakes_total counter\n"
            "quorvel_wakes_total " +
            QByteArray::number(wakesTotal) + '\n';
    return text;
}
