#include "status/rebootcycle.h"

#include "core/hostinventory.h"
#include "core/logwriter.h"
#include "core/services.h"
#include "core/userprompts.h"
#include "status/statusmonitor.h"

#include <algorithm>

RebootCycle::RebootCycle(Services& services, HostInventory& inventory, StatusMonitor& monitor, Steps steps,
                         TimeOuts timeOuts, QObject* parent)
    : QObject(parent), m_services(services), m_inventory(inventory), m_steps(std::move(steps)),
      m_timeOuts(timeOuts)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &RebootCycle::onTimeOut);
    connect(&monitor, &StatusMonitor::probePassApplied, this, &RebootCycle::onProbePass);
}

RebootCycle::TimeOuts RebootCycle::timeOutsFor(qint32 wakeTimeOutSeconds)
{
    constexpr qint64 stepMs = 3 * 60 * 1000;
    constexpr qint64 marginMs = 60 * 1000;
    // The clamp to one day keeps both results within qint32. A wake time-out of 300 s gives 360000
    // ms for going offline and 660000 ms for coming online; with 60 s both stay at the 180000 ms
    // minimum.
    const qint64 waitMs = qint64(std::clamp(wakeTimeOutSeconds, 0, 24 * 3600)) * 1000;
    TimeOuts timeOuts;
    timeOuts.offlineMs = qint32(std::max(stepMs, waitMs + marginMs));
    timeOuts.onlineMs = qint32(std::max(stepMs, 2 * waitMs + marginMs));
    return timeOuts;
}

QString RebootCycle::phaseText(Phase phase)
{
    switch (phase) {
    case Phase::Idle:
        return {};
    case Phase::ShuttingDown:
        return QStringLiteral("Shutting down");
    case Phase::Offline:
        return QStringLiteral("Offline");
    case Phase::Starting:
        return QStringLiteral("Starting");
    case Phase::Online:
        return QStringLiteral("Online");
    case Phase::Failed:
        return QStringLiteral("Failed");
    }
    return {};
}

bool RebootCycle::start(qint32 hostIndex)
{
    if (m_phase != Phase::Idle || hostIndex < 0 || hostIndex > m_inventory.hostTable.upperBound() ||
        !m_steps.shutDown || !m_steps.wake)
        return false;
    m_hostIndex = hostIndex;
    m_macAddress = m_inventory.hostTable.at(hostIndex).macAddress;
    m_services.log.info(QStringLiteral("Restart of %1: shutting down.").arg(hostName()));
    enter(Phase::ShuttingDown);
    m_steps.shutDown(hostIndex, [this](bool accepted) {
        if (m_phase != Phase::ShuttingDown)
            return;
        if (!accepted) {
            // The shutdown step has told the user the plug-in's answer already.
            fail(QStringLiteral("the host did not accept the shutdown"), false);
            return;
        }
        // Offline counts only from the plug-in's "ok": before it the host may still be up.
        m_shutdownAccepted = true;
        m_timer.start(m_timeOuts.offlineMs);
    });
    return m_phase != Phase::Failed;
}

void RebootCycle::onProbePass()
{
    if (m_phase != Phase::ShuttingDown && m_phase != Phase::Starting)
        return;
    if (!hostStillThere()) {
        fail(QStringLiteral("the host left the list"));
        return;
    }
    HostTable& table = m_inventory.hostTable;
    const qint32 state = table.at(m_hostIndex).state;
    if (m_phase == Phase::ShuttingDown && m_shutdownAccepted && state == StateShuttingDown) {
        // The status cycle keeps a silent host Shutting down for the whole wake time-out; two passes
        // without an answer in a row are enough here.
        const qint16 waited = table.at(m_hostIndex).waitSeconds;
        m_silentPasses = waited > m_lastWait ? m_silentPasses + 1 : 0;
        m_lastWait = waited;
        if (m_silentPasses >= 2) {
            HostRecord host = table.at(m_hostIndex);
            host.state = StateOffline;
            host.waitSeconds = 0;
            host.pingTime = QStringLiteral("-1");
            table.store(m_hostIndex, host);
        }
    }
    if (m_phase == Phase::ShuttingDown && m_shutdownAccepted && table.at(m_hostIndex).state == StateOffline) {
        m_timer.stop();
        enter(Phase::Offline);
        m_services.log.info(QStringLiteral("Restart of %1: the host is offline; waking it.").arg(hostName()));
        if (!m_steps.wake(m_hostIndex)) {
            fail(QStringLiteral("the wake packets could not be sent"));
            return;
        }
        enter(Phase::Starting);
        m_timer.start(m_timeOuts.onlineMs);
    } else if (m_phase == Phase::Starting && state == StateOnline) {
        m_timer.stop();
        m_services.log.info(QStringLiteral("Restart of %1: the host is online again.").arg(hostName()));
        enter(Phase::Online);
        emit finished(true);
    }
}

void RebootCycle::onTimeOut()
{
    if (m_phase == Phase::ShuttingDown)
        fail(QStringLiteral("the host did not go offline within %1 s").arg(m_timeOuts.offlineMs / 1000));
    else if (m_phase == Phase::Starting)
        fail(QStringLiteral("the host did not come back online within %1 s").arg(m_timeOuts.onlineMs / 1000));
}

void RebootCycle::enter(Phase phase)
{
    m_phase = phase;
    emit phaseChanged(m_hostIndex, phase);
}

void RebootCycle::fail(const QString& reason, bool tellUser)
{
    m_timer.stop();
    const QString text = QStringLiteral("Restart of %1 failed: %2.").arg(hostName(), reason);
    m_services.log.warning(text);
    // The phase is Failed before the message is shown, so passes and time-outs arriving meanwhile
    // do nothing.
    enter(Phase::Failed);
    if (tellUser)
        m_services.prompts.showMessage(UserPrompts::Icon::Warning, QStringLiteral("Restart"), text);
    emit finished(false);
}

bool RebootCycle::hostStillThere() const
{
    // A host that moved to another row counts as gone, because only the remembered index is looked
    // at.
    return m_hostIndex >= 0 && m_hostIndex <= m_inventory.hostTable.upperBound() &&
           m_inventory.hostTable.at(m_hostIndex).macAddress == m_macAddress;
}

QString RebootCycle::hostName() const
{
    // Once the row is gone or holds another host, the MAC stands in for the name, so messages do
    // not name the wrong host.
    if (!hostStillThere())
        return m_macAddress;
    return m_inventory.hostTable.at(m_hostIndex).hostName;
}
