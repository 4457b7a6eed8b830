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
    const qint64 now = m_clock();
    if (const auto it = m_records.constFind(address); it != m_records.constEnd())
        return it->blockedUntil > now;
    // Not counted alone: while the table is full, the shared count decides.
    return m_records.size() >= MaxAddresses && m_overflow.blockedUntil > now;
}

void FailureLimiter::noteFailure(const QString& address)
{
    const qint64 now = m_clock();
    Record& record = recordOf(address, now);
    while (!record.failures.isEmpty() && record.failures.first() <= now - WindowMs)
        record.failures.removeFirst();
    record.failures.append(now);
    if (record.failures.size() >= MaxFailures) {
        record.blockedUntil = now + BlockMs;
        record.failures.clear();
    }
}

FailureLimiter::Record& FailureLimiter::recordOf(const QString& address, qint64 now)
{
    if (const auto it = m_records.find(address); it != m_records.end())
        return *it;
    if (m_records.size() >= MaxAddresses)
        prune(now);
    if (m_records.size() >= MaxAddresses)
        return m_overflow;
    return m_records[address];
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
