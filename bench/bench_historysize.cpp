// Writes a realistic year of 1,000 hosts through HistoryStore and reports the file's size: each host
// is woken on workdays in the morning (by a timer or a user; Starting, then Online), goes Offline
// in the evening, and one host in ten also flaps (a short Offline) about once a week.
#include "history/historystore.h"

#include <benchmark/benchmark.h>

#include <QDateTime>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

namespace {
constexpr qint64 Minute = 60 * 1000;
constexpr qint64 Day = 24 * 60 * Minute;

qint64 writeYear(HistoryStore& store, int hosts, qint64 start)
{
    QRandomGenerator random(36);
    qint64 records = 0;
    for (int day = 0; day < 365; ++day) {
        const qint64 midnight = start + day * Day;
        const bool workday = day % 7 < 5;
        for (int h = 0; h < hosts; ++h) {
            const QString name = QStringLiteral("host-%1.office.example").arg(h, 4, 10, QLatin1Char('0'));
            if (!workday && h % 5 != 0)
                continue; // most machines stay off at the weekend
            const qint64 wake = midnight + 7 * 60 * Minute + qint64(random.bounded(90)) * Minute;
            store.recordAction(name, HostAction::Kind::Wake,
                               h % 3 ? QStringLiteral("timer") : QStringLiteral("user"), wake);
            store.recordState(name, QStringLiteral("starting"), wake);
            store.recordState(name, QStringLiteral("online"), wake + qint64(random.bounded(30, 120)) * 1000);
            records += 3;
            if (h % 10 == 0 && random.bounded(7) == 0) {
                const qint64 drop = wake + qint64(random.bounded(60, 480)) * Minute;
                store.recordState(name, QStringLiteral("offline"), drop);
                store.recordState(name, QStringLiteral("online"), drop + 2 * Minute);
                records += 2;
            }
            const qint64 evening = midnight + 17 * 60 * Minute + qint64(random.bounded(180)) * Minute;
            if (h % 4 == 0)
                store.recordAction(name, HostAction::Kind::Shutdown, QStringLiteral("token:ci"), evening);
            store.recordState(name, QStringLiteral("shutting-down"), evening);
            store.recordState(name, QStringLiteral("offline"), evening + Minute);
            records += 2;
        }
        store.flush();
    }
    return records;
}

void historyYearOf1000Hosts(benchmark::State& state)
{
    for (auto _ : state) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("history.sqlite"));
        HistoryStore store;
        HistoryStore::Options options;
        options.retentionDays = 400;
        store.open(path, options, nullptr);
        const qint64 start = QDateTime::currentMSecsSinceEpoch() - 366 * Day;
        const qint64 records = writeYear(store, int(state.range(0)), start);
        store.close();
        const qint64 bytes = QFileInfo(path).size() + QFileInfo(path + QStringLiteral("-wal")).size();
        state.counters["records"] = double(records);
        state.counters["file_MiB"] = double(bytes) / (1024.0 * 1024.0);
        state.counters["bytes_per_record"] = double(bytes) / double(records);
        state.SetItemsProcessed(records);
    }
}
BENCHMARK(historyYearOf1000Hosts)->Arg(1000)->Iterations(1)->Unit(benchmark::kSecond);
} // namespace
