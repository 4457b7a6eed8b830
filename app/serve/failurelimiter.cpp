/*
 * Counts failures per address in a sliding time window and blocks an address for a while once it
 * has too many. Times are milliseconds from one clock, which the caller may supply.
 */
#include "serve/failurelimiter.h"

#include <QElapsedTimer>

FailureLimiter::FailureLimiter(Clock clock) : m_clock(std::move(clock))
{
    if (!m_clock) {
        // The timer starts when the limiter is built and lives inside the lambda, so changes to
        // the system time do not move a block.
        m_clock = [timer = [] {
            QElapsedTimer t;
            t.start();
            return t;
        }()] {
            return timer.elapsed();
        };
    }
}

bool FailureLimiter::isBlocked(const QString& address)
{
    const auto it = m_records.constFind(address);
    // The block ends at the exact moment blockedUntil is reached.
    return it != m_records.constEnd() && it->blockedUntil > m_clock();
}

void FailureLimiter::noteFailure(const QString& address)
{
    const qint64 now = m_clock();
    // Only a new address can be turned away; known ones are still counted when the table is full.
    if (m_records.size() >= MaxAddresses && !m_records.contains(address)) {
        prune(now);
        // Full of recent failures from many addresses: the blocks stay, the table does not grow.
        if (m_records.size() >= MaxAddresses)
            return;
    }
    Record& record = m_records[address];
    // Failures are appended in time order, so the expired ones are at the front.
    while (!record.failures.isEmpty() && record.failures.first() <= now - WindowMs)
        record.failures.removeFirst();
    record.failures.append(now);
    if (record.failures.size() >= MaxFailures) {
        record.blockedUntil = now + BlockMs;
        // After the block, counting starts again from zero.
        record.failures.clear();
    }
}

void FailureLimiter::prune(qint64 now)
{
    for (auto it = m_records.begin(); it != m_records.end();) {
        // The last failure is the newest, so it alone decides whether the record still matters.
        const bool recent =
            it->blockedUntil > now || (!it->failures.isEmpty() && it->failures.last() > now - WindowMs);
        it = recent ? std::next(it) : m_records.erase(it);
    }
}
