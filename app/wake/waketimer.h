#pragma once

#include "core/records.h"

#include <QDateTime>
#include <QObject>
#include <QTimer>

class WakeClock;
class WakeEngine;
struct HostInventory;
struct Services;

// The weekly wake timers of hosts and groups, checked once a second.
//
// Each tick checks every second that has passed since the last one it
// checked, so a tick that comes late misses no wake and two ticks in the
// same second wake nobody twice. After a long gap (a suspended machine)
// only the last CatchUpSeconds are made up.
class WakeTimer : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 CatchUpSeconds = 60;

    WakeTimer(Services& services, HostInventory& inventory, WakeEngine& engine, const WakeClock& clock,
              QObject* parent = nullptr);

    void start();
    void stop();
    bool isActive() const { return m_timer.isActive(); }

    // One tick; the running timer calls it every 1000 ms.
    void runWakeTick();

private:
    void checkSecond(const QDateTime& second);
    static bool isDue(bool wakeOnAlarm, const WakeSchedule& timer, int day, const QTime& time);

    Services& m_services;
    HostInventory& m_inventory;
    WakeEngine& m_engine;
    const WakeClock& m_clock;
    QTimer m_timer;
    QDateTime m_lastChecked; // whole seconds; invalid before the first tick
};
