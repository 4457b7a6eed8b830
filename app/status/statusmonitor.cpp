#include "status/statusmonitor.h"

#include "core/addressutils.h"
#include "core/errorreport.h"
#include "core/hostinventory.h"
#include "core/logwriter.h"
#include "core/services.h"
#include "core/statetexts.h"
#include "settings/appsettings.h"
#include "status/probeworker.h"

#include <QCoreApplication>

#include <algorithm>

namespace {
// ThreadPriority 0..4; any other value runs the worker as a fresh thread would.
QThread::Priority workerPriorityFor(qint16 threadPriority)
{
    switch (threadPriority) {
    case 0:
        return QThread::LowestPriority;
    case 1:
        return QThread::LowPriority;
    case 3:
        return QThread::HighPriority;
    case 4:
        return QThread::HighestPriority;
    default:
        return QThread::NormalPriority;
    }
}
} // namespace

void StatusMonitor::ThreadStopper::operator()(QThread* thread) const
{
    thread->quit();
    thread->wait();
    delete thread;
}

StatusMonitor::StatusMonitor(Services& services, HostInventory& inventory, const AppSettings& settings,
                             QObject* parent)
    : QObject(parent), m_services(services), m_inventory(inventory), m_settings(settings),
      m_display(services, inventory, settings), m_prober(services),
      m_worker(std::make_unique<ProbeWorker>(services, m_prober)), m_thread(new QThread)
{
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, &StatusMonitor::runStatusTick);

    m_thread->setObjectName(QStringLiteral("ProbeWorker"));
    m_worker->moveToThread(m_thread.get());
    connect(m_worker.get(), &ProbeWorker::passFinished, this, &StatusMonitor::onWorkerPassFinished);

    connect(&m_display, &StatusDisplay::hostIconChanged, this, &StatusMonitor::hostIconChanged);
    connect(&m_display, &StatusDisplay::hostStateTextChanged, this, &StatusMonitor::hostStateTextChanged);
    connect(&m_display, &StatusDisplay::statusRefreshed, this, &StatusMonitor::statusRefreshed);
    connect(&m_display, &StatusDisplay::selectedHostStatusChanged, this,
            &StatusMonitor::selectedHostStatusChanged);
    connect(&m_display, &StatusDisplay::notificationRequested, this, &StatusMonitor::notificationRequested);
}

StatusMonitor::~StatusMonitor()
{
    m_timer.stop();
}

qint32 StatusMonitor::refreshInterval(qint32 milliseconds)
{
    // 0 would mean thousands of passes a second, each probing every host.
    if (milliseconds >= MinRefreshTimeMs)
        return milliseconds;
    m_services.log.warning(QStringLiteral("RefreshTime %1 ms is below the shortest refresh interval; "
                                          "%2 ms is used.")
                               .arg(milliseconds)
                               .arg(MinRefreshTimeMs));
    return MinRefreshTimeMs;
}

void StatusMonitor::startStatusTimer()
{
    m_timerEnabled = true;
    m_timer.setInterval(refreshInterval(m_settings.refreshTime));
    if (!m_workerPassRunning)
        m_timer.start();
}

void StatusMonitor::stopStatusTimer()
{
    m_timerEnabled = false;
    m_timer.stop();
}

bool StatusMonitor::setRefreshInterval(qint32 milliseconds)
{
    if (milliseconds < 0)
        return false;
    m_timer.setInterval(refreshInterval(milliseconds));
    return true;
}

void StatusMonitor::runStatusTick()
{
    m_services.log.debug(QStringLiteral("frmWake::tmrPing_Timer()"));
    int step = 0;
    try {
        if (exitRequested()) {
            stopStatusTimer();
            return;
        }
        // The results of the previous pass are shown and reported first.
        refreshStatus(false);
        if (!m_settings.useMultiThreading) {
            refreshStatusThread();
            return;
        }
        if (m_workerPassRunning)
            return; // the next tick tries again
        if (!startWorkerThread()) {
            // The timer stays on, so the next tick tries again.
            m_services.log.debug(QStringLiteral("Thread create failure!"));
            return;
        }
        step = 2;
        m_thread->setPriority(workerPriorityFor(m_settings.threadPriority));
        const ProbeSnapshot snapshot = takeProbeSnapshot(m_inventory.hostTable);
        const qint32 timeoutMs = m_settings.pingTimeout;
        m_workerPassRunning = true;
        QMetaObject::invokeMethod(m_worker.get(), [worker = m_worker.get(), snapshot, timeoutMs] {
            worker->runPass(snapshot, timeoutMs);
        });
        // One cycle is the pass plus RefreshTime: the pass's end switches the timer on again.
        m_timer.stop();
    } catch (...) {
        showErrorReport(m_services, QStringLiteral("TmrPing.Timer()@") + QString::number(step),
                        std::current_exception());
    }
}

bool StatusMonitor::startWorkerThread()
{
    if (!m_thread->isRunning())
        m_thread->start();
    return m_thread->isRunning();
}

void StatusMonitor::onWorkerPassFinished(const ProbeSnapshot& snapshot, const QList<PingResult>& results,
                                         quintptr threadId)
{
    m_services.log.debug(QStringLiteral("frmWake::pThread_OnThreadFinish() ThreadHandle = ") +
                         QString::number(threadId));
    m_workerPassRunning = false;
    applyResults(snapshot, results);
    if (m_timerEnabled)
        m_timer.start();
}

QList<PingResult> StatusMonitor::checkedAgainstMacs(const ProbeSnapshot& snapshot,
                                                    const QList<PingResult>& results)
{
    if (!m_hooks.neighbourMacs ||
        std::none_of(results.cbegin(), results.cend(), [](const PingResult& r) { return r.answered(); }))
        return results;
    QList<PingResult> checked = results;
    checkAnswerMacs(snapshot, checked, m_hooks.neighbourMacs());
    const HostTable& hosts = m_inventory.hostTable;
    for (qsizetype k = 0; k < snapshot.size() && k < checked.size(); ++k) {
        const ProbeTarget& target = snapshot.at(k);
        const QString& foreign = checked.at(k).foreignMac;
        if (foreign.isEmpty() || target.hostIndex > hosts.upperBound())
            continue;
        const HostRecord& host = hosts.at(target.hostIndex);
        // Once per change, not on every pass.
        if (host.macAddress == target.macAddress && host.ForeignMac != foreign)
            m_services.log.warning(QStringLiteral("%1 (%2): the answer came from MAC %3, not from the host's "
                                                  "MAC %4; the address belongs to another device now, so the "
                                                  "host shows Offline.")
                                       .arg(host.hostName, target.address, foreign, host.macAddress));
    }
    return checked;
}

void StatusMonitor::applyResults(const ProbeSnapshot& snapshot, const QList<PingResult>& results)
{
    applyProbeResults(m_inventory.hostTable, snapshot, checkedAgainstMacs(snapshot, results),
                      waitIncrement(std::max(m_settings.refreshTime, MinRefreshTimeMs)),
                      m_settings.zuvoTimeout);
    confirmWakes(snapshot);
    emit probePassApplied();
}

void StatusMonitor::confirmWakes(const ProbeSnapshot& snapshot)
{
    HostTable& hosts = m_inventory.hostTable;
    for (const ProbeTarget& target : snapshot) {
        // Only a wait that ended in this pass: Starting when it began, Offline now.
        if (target.state != StateStarting || target.hostIndex > hosts.upperBound())
            continue;
        if (hosts.at(target.hostIndex).macAddress != target.macAddress ||
            hosts.at(target.hostIndex).state != StateOffline)
            continue;
        const QString name = hosts.at(target.hostIndex).hostName;
        const QString timeout = QString::number(m_settings.zuvoTimeout);
        if (!hosts.at(target.hostIndex).WakeResent && m_hooks.resendWake &&
            m_hooks.resendWake(target.hostIndex)) {
            HostRecord host = hosts.at(target.hostIndex);
            host.state = StateStarting;
            host.waitSeconds = 0;
            host.WakeResent = true;
            hosts.store(target.hostIndex, host);
            m_services.log.info(QStringLiteral("%1 did not come up within %2 s of its wake; the wake packets "
                                               "were sent once more.")
                                    .arg(name, timeout));
            continue;
        }
        HostRecord host = hosts.at(target.hostIndex);
        const QString text =
            host.WakeResent
                ? QStringLiteral("%1 did not come up: no answer within %2 s of its wake, nor "
                                 "within %2 s of sending its packets once more.")
                      .arg(name, timeout)
                : QStringLiteral("%1 did not come up within %2 s of its wake.").arg(name, timeout);
        host.WakeResent = false;
        hosts.store(target.hostIndex, host);
        m_services.log.warning(text);
        emit notificationRequested(QStringLiteral("Quorvel"), text, StatusDisplay::InformationIcon,
                                   StatusDisplay::NotificationMs);
    }
}

void StatusMonitor::refreshStatusThread()
{
    m_services.log.debug(QStringLiteral("frmWake::RefreshStatusThread()"));
    const ProbeSnapshot snapshot = takeProbeSnapshot(m_inventory.hostTable);
    applyResults(snapshot,
                 m_prober.probeAll(probeAddresses(snapshot), m_settings.pingTimeout, probePorts(snapshot)));
}

void StatusMonitor::runStartupRefresh()
{
    refreshStatusThread();
    refreshStatus(false);
}

void StatusMonitor::waitForPingThreadToFinish()
{
    m_services.log.debug(QStringLiteral("modMain::fWaitForPingThreadToFinish()"));
    // The pass's end arrives as an event; user input is held back so that no
    // command changes the tables while the caller is about to replace them.
    while (m_workerPassRunning)
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents);
}

QThread::Priority StatusMonitor::workerPriority() const
{
    return m_thread->priority();
}

void StatusMonitor::pauseForLoad()
{
    waitForPingThreadToFinish();
    m_resumeTimerAfterLoad = m_timerEnabled;
    stopStatusTimer();
}

void StatusMonitor::resumeAfterLoad()
{
    refreshStatusThread();
    refreshStatus(true);
    if (m_resumeTimerAfterLoad)
        startStatusTimer();
    m_resumeTimerAfterLoad = false;
}

StatusMonitor::HostProbe StatusMonitor::probeHost(const HostRecord& host)
{
    HostProbe probe;
    probe.name = host.hostName;
    probe.ipAddress = host.ipAddress;
    QString address = host.ipAddress;
    if (host.isDynamicHost) {
        QString error;
        address = resolveIpAddress(m_services, host.hostName, error);
        if (!address.isEmpty())
            probe.ipAddress = address;
    }
    const PingResult result =
        address.isEmpty() ? PingResult{}
                          : m_prober.probeAll({address}, m_settings.pingTimeout, {host.CheckPorts}).value(0);
    probe.online = result.answered();
    probe.roundTripMs = probe.online ? result.roundTripMs : -1;
    probe.stateText = stateText(m_services, probe.online ? StateOnline : StateOffline);
    return probe;
}
