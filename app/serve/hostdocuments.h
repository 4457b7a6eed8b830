#pragma once

#include "history/historyrecords.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

struct HostInventory;

// What the web server answers about the tables: JSON for the API, the
// Prometheus text format for /metrics. Plain functions of the tables.

// "online", "offline", "starting", "shutting-down" or "unknown".
QString webStateName(qint32 state);
// When a host was last seen online (milliseconds since the epoch); none while it is online or
// when it never was.
using LastSeen = std::function<std::optional<qint64>(const QString& host)>;
// [{"name","ip","mac","state","groups":[..],"comment","lastSeen"}, ...] in table order; lastSeen
// is ISO 8601 or null (and left out without a history).
QByteArray hostsDocument(const HostInventory& inventory, const LastSeen& lastSeen = {});
// [{"name","comment","hosts":[names]}, ...]; the members as a group's wake finds them.
QByteArray groupsDocument(const HostInventory& inventory);
// quorvel_host_up{name,ip,mac} 0/1 per host and quorvel_wakes_total.
QByteArray metricsDocument(const HostInventory& inventory, quint64 wakesTotal);
// quorvel_host_uptime_ratio{name,window="24h"|"7d"|"30d"} per host with a known state in the window.
QByteArray uptimeMetrics(const QList<HostHistory>& hosts, qint64 now);
// {"host","intervals":[{"state","from","to"}],"wakes":[{"at","by","cameUp"}],"shutdowns":[{"at","by","wentDown"}]}
QByteArray historyDocument(const HostHistory& history);
