#pragma once

#include <QList>
#include <QString>

#include <optional>

// What the history holds of one host, as the store reads it back. Times are milliseconds since
// the epoch, UTC.
struct StateInterval
{
    QString state; // online, offline, starting, shutting-down, unknown
    qint64 from = 0;
    std::optional<qint64> to; // none: the interval still runs
};

struct HostAction
{
    enum class Kind
    {
        Wake,
        Shutdown,
    };
    Kind kind = Kind::Wake;
    qint64 at = 0;
    QString by;             // who asked: user, token:NAME, timer, relay, command-line, …
    bool succeeded = false; // a wake: the host came up; a shutdown: it went down
};

struct HostHistory
{
    QString host;
    QList<StateInterval> intervals; // oldest first
    QList<HostAction> actions;      // oldest first
};

// The share of [from, until) with a known state that a host spent online (0..1); none when no interval
// covers any of it. A running interval counts until `now`.
std::optional<double> uptimeRatio(const QList<StateInterval>& intervals, qint64 from, qint64 until,
                                  qint64 now);
