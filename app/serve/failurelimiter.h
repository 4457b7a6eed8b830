#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <functional>

// Failed logins per client address: after MaxFailures within Window an
// address is turned away for BlockTime. Only failures are ever turned away:
// a request with a valid token passes whatever its address did. The clock is
// given in milliseconds, so tests move time without waiting.
class FailureLimiter
{
public:
    using Clock = std::function<qint64()>;

    static constexpr int MaxFailures = 10;
    static constexpr qint64 WindowMs = 60'000;
    static constexpr qint64 BlockMs = 60'000;
    // Addresses counted one by one; beyond them (those without a recent failure are forgotten
    // first), every further address shares one count, so filling the table frees no one.
    static constexpr qsizetype MaxAddresses = 4096;

    explicit FailureLimiter(Clock clock = {});

    bool isBlocked(const QString& address);
    void noteFailure(const QString& address);

private:
    struct Record
    {
        QList<qint64> failures; // times within the window, oldest first
        qint64 blockedUntil = 0;
    };
    // The record that counts for `address`: its own, a new one while there is room, else the shared one.
    Record& recordOf(const QString& address, qint64 now);
    void prune(qint64 now);

    Clock m_clock;
    QHash<QString, Record> m_records;
    Record m_overflow;
};
