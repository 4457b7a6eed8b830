#pragma once

#include "history/historyrecords.h"

#include <QByteArray>
#include <QList>
#include <QString>

// ISO 8601 in UTC with seconds ("2027-01-05T00:53:34Z").
QString isoTime(qint64 ms);
// Milliseconds since the epoch of an ISO 8601 time (with a zone, else UTC); none when it is no time.
std::optional<qint64> parseIsoTime(const QString& text);

// The history as CSV (RFC 4180, CRLF): one row per interval and per wake or shutdown, a host's
// rows in time order:
//   host,record,state,from,to,by,succeeded
// record is "interval" (state, from, to), "wake" or "shutdown" (from: when, by, succeeded yes/no).
// A field that a spreadsheet would take for a formula (= + - @ at its start) gets a leading '.
QByteArray historyCsv(const QList<HostHistory>& hosts);
