#pragma once

#include <QDateTime>

// Local wall-clock time for the wake timers; tests put in their own.
class WakeClock
{
public:
    virtual ~WakeClock() = default;
    virtual QDateTime now() const = 0;
};

class SystemWakeClock : public WakeClock
{
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};
