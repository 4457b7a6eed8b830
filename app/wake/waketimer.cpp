#include "wake/waketimer.h"

#include "core/hostinventory.h"
#include "core/logwriter.h"
#include "core/services.h"
#include "lang/language.h"
#include "wake/wakeclock.h"
#include "wake/wakeengine.h"

#include <algorithm>

namespace {
// Without this cut secsTo would count elapsed time instead of clock seconds: from 12:00:00.900 to
// 12:00:01.100 it gives 0, and the tick would return with 12:00:01 unchecked.
QDateTime wholeSecond(QDateTime time)
{
    const QTime t = time.time();
    time.setTime(QTime(t.hour(), t.minute(), t.second()));
    return time;
}
} // namespace

WakeTimer::WakeTimer(Services& services, HostInventory& inventory, WakeEngine& engine, const WakeClock& clock,
                     QObject* parent)
    : QObject(parent), m_services(services), m_inventory(inventory), m_engine(engine), m_clock(clock)
{
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, &WakeTimer::runWakeTick);
}

void WakeTimer::start()
{
    m_timer.start();
}

// m_lastChecked stays, so a start() soon afterwards makes up the pause, up to CatchUpSeconds.
void WakeTimer::stop()
{
    m_timer.stop();
}

void WakeTimer::runWakeTick()
{
    m_services.log.debug(QStringLiteral("frmWake::tmrWake_Timer()"));
    const QDateTime now = wholeSecond(m_clock.now());
    qint64 count = 1; // the first tick, or a clock set back: this second only
    if (m_lastChecked.isValid()) {
        const qint64 passed = m_lastChecked.secsTo(now);
        if (passed == 0)
            return; // this second has been checked already
        if (passed > CatchUpSeconds)
            m_services.log.debug(QStringLiteral("frmWake::tmrWake_Timer() %1 seconds since the last check; "
                                                "the last %2 are checked")
                                     .arg(passed)
                                     .arg(CatchUpSeconds));
        if (passed > 0)
            count = std::min(passed, CatchUpSeconds);
    }
    // Taken before any wake: an error report's dialog lets ticks run meanwhile, and they must not
    // check these seconds again.
    m_lastChecked = now;
    // Oldest second first. With the last check at 12:00:00 and now at 12:00:03, count is 3 and
    // back runs 2, 1, 0, which checks 12:00:01, :02 and :03.
    for (qint64 back = count - 1; back >= 0; --back)
        checkSecond(now.addSecs(-back));
}

// The time must match to the second, with no tolerance, which works only because runWakeTick
// passes in skipped seconds too. The day check keeps the index within slots 1 to 7; an invalid
// date gives day 0.
bool WakeTimer::isDue(bool wakeOnAlarm, const WakeSchedule& timer, int day, const QTime& time)
{
    if (!wakeOnAlarm || day < 1 || day > 7)
        return false;
    const WakeDay& slot = timer[day];
    return slot.wakeEnabled && slot.wakeHour == time.hour() && slot.wakeMinute == time.minute() &&
           slot.wakeSecond == time.second();
}

void WakeTimer::checkSecond(const QDateTime& second)
{
    const Language& lang = m_services.lang;
    const int day = second.date().dayOfWeek(); // Monday 1 to Sunday 7, as the schedule's slots
    const QTime time = second.time();
    const WakeEngine::Origin by(m_engine, QStringLiteral("timer"));
    for (qsizetype i = 0; i <= m_inventory.hostTable.upperBound(); ++i) {
        try {
            const HostRecord& host = m_inventory.hostTable.at(i);
            if (!isDue(host.wakeOnAlarm, host.timer, day, time))
                continue;
            m_services.log.info(lang.text(TextId::WokenByTimer, QStringLiteral("Waked by timer: ")) +
                                host.hostName);
            m_engine.wakeHost(qint32(i), false);
        } catch (...) {
            // One host's failure must not keep the others asleep.
        }
    }
    // The last slot is the table's empty spare.
    for (qsizetype g = 0; g < m_inventory.groupTable.size() - 1; ++g) {
        try {
            const GroupRecord group = m_inventory.groupTable.at(g);
            if (!isDue(group.wakeOnAlarm, group.timer, day, time))
                continue;
            const qint32 count = m_engine.wakeGroup(qint32(g));
            m_services.log.info(
                lang.text(TextId::GroupWokenByTimer, QStringLiteral("Group waked by timer: ")) +
                group.groupName + QStringLiteral(" (") + QString::number(count) +
                lang.text(TextId::Hosts, true, false, false, QStringLiteral(" Hosts")) + QLatin1Char(')'));
        } catch (...) {
            // Likewise for one group.
        }
    }
}
