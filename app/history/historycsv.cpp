#include "history/historycsv.h"

#include <QDateTime>

#include <algorithm>

QString isoTime(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODate);
}

std::optional<qint64> parseIsoTime(const QString& text)
{
    QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!time.isValid())
        return std::nullopt;
    if (time.timeSpec() == Qt::LocalTime)
        time.setTimeSpec(Qt::UTC);
    return time.toMSecsSinceEpoch();
}

namespace {
void appendField(QByteArray& out, const QString& text)
{
    QString field = text;
    // Host and token names come from users; a spreadsheet must not run them.
    if (!field.isEmpty() && (field[0] == u'=' || field[0] == u'+' || field[0] == u'-' || field[0] == u'@'))
        field.prepend(u'\'');
    if (field.contains(u',') || field.contains(u'"') || field.contains(u'\n') || field.contains(u'\r')) {
        field.replace(QStringLiteral("\""), QStringLiteral("\"\""));
        field = u'"' + field + u'"';
    }
    out += field.toUtf8();
}

void appendRow(QByteArray& out, const QStringList& fields)
{
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            out += ',';
        appendField(out, fields[i]);
    }
    out += "\r\n";
}
} // namespace

QByteArray historyCsv(const QList<HostHistory>& hosts)
{
    QByteArray out = "host,record,state,from,to,by,succeeded\r\n";
    for (const HostHistory& host : hosts) {
        struct Row
        {
            qint64 at;
            QStringList fields;
        };
        QList<Row> rows;
        for (const StateInterval& interval : host.intervals)
            rows.append({interval.from,
                         {host.host, QStringLiteral("interval"), interval.state, isoTime(interval.from),
                          interval.to ? isoTime(*interval.to) : QString(), QString(), QString()}});
        for (const HostAction& action : host.actions)
            rows.append(
                {action.at,
                 {host.host,
                  action.kind == HostAction::Kind::Wake ? QStringLiteral("wake") : QStringLiteral("shutdown"),
                  QString(), isoTime(action.at), QString(), action.by,
                  action.succeeded ? QStringLiteral("yes") : QStringLiteral("no")}});
        std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.at < b.at; });
        for (const Row& row : std::as_const(rows))
            appendRow(out, row.fields);
    }
    return out;
}
