#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <functional>

// Two programs timed side by side as whole processes: each run is a process of its own, timed from
// its start to its end, and the sides take turns (A B A B ...), so that what the machine does
// meanwhile falls on both alike. Printed: each side's median and range, the median of the pairwise
// ratios, and the load average before and after.
struct InTurnSide
{
    QString label;
    QString program;
    QStringList arguments;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Empty when a run found what it must, else what was wrong.
    std::function<QString(const QByteArray& output, int exitCode)> judge;

    QList<double> seconds;
    int misses = 0;
    QString lastMiss;
};

inline QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLatin1(file.readAll().split(' ').mid(0, 3).join(' '));
}

inline double middleOf(QList<double> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n % 2 ? values.at(n / 2) : (values.at(n / 2 - 1) + values.at(n / 2)) / 2;
}

// One run of one side; false when the program could not be started or did not end within a minute.
inline bool runSideOnce(InTurnSide& side)
{
    QProcess process;
    process.setProcessEnvironment(side.environment);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer clock;
    clock.start();
    process.start(side.program, side.arguments);
    if (!process.waitForStarted(10000))
        return false;
    const bool ended = process.waitForFinished(60000);
    const double seconds = clock.nsecsElapsed() / 1e9;
    if (!ended) {
        process.kill();
        process.waitForFinished();
        return false;
    }
    side.seconds.append(seconds);
    const QString miss =
        side.judge ? side.judge(process.readAllStandardOutput(), process.exitCode()) : QString();
    if (!miss.isEmpty()) {
        ++side.misses;
        side.lastMiss = miss;
    }
    return true;
}

// `runs` runs of each side in turn; `beforeEach` (such as flushing the neighbour table) runs before
// every run of either side. The load averages are returned in `load`.
inline bool runInTurn(QList<InTurnSide>& sides, int runs, const std::function<void()>& beforeEach,
                      QString& load)
{
    const QString before = loadAverage();
    for (int run = 0; run < runs; ++run) {
        for (InTurnSide& side : sides) {
            if (beforeEach)
                beforeEach();
            if (!runSideOnce(side)) {
                std::fprintf(stderr, "%s did not run\n", qPrintable(side.label));
                return false;
            }
        }
    }
    load = before + QStringLiteral(" -> ") + loadAverage();
    return true;
}

// The median of run-by-run ratios first/second (runs of the same turn paired).
inline double pairedRatio(const InTurnSide& first, const InTurnSide& second)
{
    QList<double> ratios;
    for (qsizetype i = 0; i < std::min(first.seconds.size(), second.seconds.size()); ++i)
        ratios.append(second.seconds.at(i) > 0 ? first.seconds.at(i) / second.seconds.at(i) : 0);
    return middleOf(ratios);
}

inline void printInTurn(const char* title, const QList<InTurnSide>& sides, const QString& load)
{
    std::printf("%s, whole processes in turn, load average %s:\n", title, qPrintable(load));
    for (const InTurnSide& side : sides) {
        const auto [low, high] = std::minmax_element(side.seconds.cbegin(), side.seconds.cend());
        std::printf("  %-50s median %.3f s (%.3f-%.3f), %lld runs, %d missed%s%s\n", qPrintable(side.label),
                    middleOf(side.seconds), side.seconds.isEmpty() ? 0 : *low,
                    side.seconds.isEmpty() ? 0 : *high, static_cast<long long>(side.seconds.size()),
                    side.misses, side.misses ? ", last: " : "", qPrintable(side.lastMiss));
    }
    if (sides.size() == 2)
        std::printf("  ratio %s / %s, median of the pairs: %.2f\n", qPrintable(sides.at(0).label),
                    qPrintable(sides.at(1).label), pairedRatio(sides.at(0), sides.at(1)));
}
