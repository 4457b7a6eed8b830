#pragma once

#include <QByteArray>
#include <QString>

struct HostInventory;

// What the web server answers about the tables: JSON for the API, the
// Prometheus text format for /metrics. Plain functions of the tables.

// "online", "offline", "starting", "shutting-down" or "unknown".
QString webStateName(qint32 state);
// [{"name","ip","mac","state","groups":[..],"comment"}, ...] in table order.
QByteArray hostsDocument(const HostInventory& inventory);
// [{"name","comment","hosts":[names]}, ...]; the members as a group's wake finds them.
QByteArray groupsDocument(const HostInventory& inventory);
// quorvel_host_up{name,ip,mac} 0/1 per host and quorvel_wakes_total.
QByteArray metricsDocument(const HostInventory& inventory, quint64 wakesTotal);
