#include "status/statusmonitor.h"

#include "core/addressutils.h"
#include "core/errorreport.h"
#include "core/hostinventory.h"
#include "core/logwriter.h"
#include "core/services.h"
#include "core/statetexts.h"
#include "core/steadyclock.h"
#include "settings/appsettings.h"
#include "status/hostfollow.h"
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

QString foreignAnswerLine(const HostRecord& host, const QString& address, const QString& foreignMac)
{
    return QStringLiteral("%1 (%2): the answer came from MAC %3, not from the host's MAC %4; the address "
                          "belongs to another device now, so the host shows Offline.")
        .arg(host.hostName, address, macText(foreignMac), macText(host.macAddress));
}

QString routedAnswerLine(const HostRecord& host, const QString& address, const QString& routerMac)
{
    return QStringLiteral("%1 (%2): the answer came through MAC %3, which answers for several addresses (a "
                          "router, a bridge or proxy ARP); the host's state is not MAC-checked.")
        .arg(host.hostName, address, macText(routerMac));
}
} // namespace

// Deleting a running QThread aborts the program, so the thread must have ended first. quit() takes
// effect only when a running pass returns to the event loop, so wait() can last as long as the
// rest of that pass.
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
    // From here on, calls queued to the worker run on its thread, and its signals reach this
    // object as events on this object's own thread.
    m_worker->moveToThread(m_thread.get());
    connect(m_worker.get(), &ProbeWorker::partFinished, this, &StatusMonitor::onWorkerPartFinished);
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

// During a worker pass only the flag and the interval are set; onWorkerPassFinished then starts
// the timer.
void StatusMonitor::startStatusTimer()
{
    m_timerEnabled = true;
    m_timer.setInterval(refreshInterval(m_settings.refreshTime));
    if (!m_workerPassRunning)
        m_timer.start();
}

// Clearing the flag matters as much as stopping the timer, since the end of a running pass would
// otherwise start it again.
void StatusMonitor::stopStatusTimer()
{
    m_timerEnabled = false;
    m_timer.stop();
}

bool StatusMonitor::setRefreshInterval(qint32 milliseconds)
{
    if (milliseconds < 0)
        return false;
    // Changes the interval without starting a stopped timer. Values from 0 up to the minimum are
    // accepted but raised.
    m_timer.setInterval(refreshInterval(milliseconds));
    return true;
}

void StatusMonitor::runStatusTick()
{
    m_services.log.debug(QStringLiteral("frmWake::tmrPing_Timer()"));
    // Goes into the error report to tell where a tick failed: 0 up to the thread's start, 2 after
    // it.
    int step = 0;
    try {
        if (exitRequested()) {
            stopStatusTimer();
            return;
        }
        // The results of the previous pass are shown and reported first.
        refreshStatus(false);
        // Without the worker the probes block this thread until the pass is over, and the timer is
        // left running.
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
        // setPriority has no effect on a thread that is not running, so it comes after
        // startWorkerThread.
        m_thread->setPriority(workerPriorityFor(m_settings.threadPriority));
        ProbeSnapshot snapshot = localSnapshot();
        const qsizetype firstCount = orderedSnapshot(snapshot);
        const qint32 timeoutMs = m_settings.pingTimeout;
        // Set before the call is queued, so waitForPingThreadToFinish also waits for a pass that
        // has not begun yet.
        m_workerPassRunning = true;
        // The lambda captures copies, so the worker reads neither the host table nor the settings
        // through it.
        QMetaObject::invokeMethod(m_worker.get(), [worker = m_worker.get(), snapshot, firstCount, timeoutMs] {
            worker->runPass(snapshot, firstCount, timeoutMs);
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
    // The thread keeps running between passes; it is started by the first tick that needs it.
    if (!m_thread->isRunning())
        m_thread->start();
    return m_thread->isRunning();
}

qsizetype StatusMonitor::orderedSnapshot(ProbeSnapshot& snapshot) const
{
    // Reorders the snapshot in place and returns how many targets form the front part, so the
    // count fits only the reordered snapshot. Without the hook the ordering gets an empty
    // neighbour list.
    return putLikelyAnswersFirst(snapshot, m_hooks.neighbourMacs ? m_hooks.neighbourMacs() : NeighbourMacs());
}

void StatusMonitor::onWorkerPartFinished(const ProbeSnapshot& part, const QList<PingResult>& results)
{
    // The false holds back probePassApplied until the whole pass is in.
    applyResults(part, results, false);
    // Shown now rather than after the rest of the pass, which may take long among silent addresses.
    refreshStatus(false);
}

void StatusMonitor::onWorkerPassFinished(const ProbeSnapshot& snapshot, const QList<PingResult>& results,
                                         quintptr threadId)
{
    m_services.log.debug(QStringLiteral("frmWake::pThread_OnThreadFinish() ThreadHandle = ") +
                         QString::number(threadId));
    m_workerPassRunning = false;
    // These results are stored now but shown by the refreshStatus call of the next tick.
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
        const QString& router = checked.at(k).routerMac;
        if ((foreign.isEmpty() && router.isEmpty()) || target.hostIndex > hosts.upperBound())
            continue;
        const HostRecord& host = hosts.at(target.hostIndex);
        if (host.macAddress != target.macAddress)
            continue;
        // Once per change, not on every pass.
        if (!foreign.isEmpty() && host.foreignMac != foreign)
            m_services.log.warning(foreignAnswerLine(host, target.address, foreign));
        if (!router.isEmpty() && host.routerMac != router)
            m_services.log.info(routedAnswerLine(host, target.address, router));
    }
    return checked;
}

ProbeSnapshot StatusMonitor::followMovedHosts(const ProbeSnapshot& snapshot, QList<PingResult>& results)
{
    ProbeSnapshot movedTargets;
    if (!m_settings.followHostsByMac || !m_hooks.presentNeighbours ||
        std::all_of(results.cbegin(), results.cend(), [](const PingResult& r) { return r.answered(); }))
        return movedTargets;
    HostTable& hosts = m_inventory.hostTable;
    const QList<HostMove> moves = findMovedHosts(hosts, snapshot, results, m_hooks.presentNeighbours());
    for (const HostMove& move : moves) {
        HostRecord host = hosts.at(move.hostIndex);
        host.ipAddress = move.to;
        host.needsRedraw = true; // the tooltip shows the address
        hosts.store(move.hostIndex, host);
        results[move.target] = PingResult{PingNotProbed, 0};
        ProbeTarget moved = snapshot.at(move.target);
        moved.address = move.to;
        movedTargets.append(moved);
        const QString text = QStringLiteral("%1 (MAC %2) has moved from %3 to %4; its address is updated.")
                                 .arg(host.hostName, host.macAddress, move.from, move.to);
        m_services.log.info(text);
        emit notificationRequested(QStringLiteral("Quorvel"), text, StatusDisplay::InformationIcon,
                                   StatusDisplay::NotificationMs);
    }
    if (!moves.isEmpty() && m_hooks.saveHostsFile && !m_hooks.saveHostsFile())
        m_services.log.warning(QStringLiteral("The hosts file could not be saved with the new addresses of "
                                              "moved hosts; it is saved again with the next change."));
    return movedTargets;
}

ProbeSnapshot StatusMonitor::applyResults(const ProbeSnapshot& snapshot, const QList<PingResult>& results,
                                          bool passEnds)
{
    QList<PingResult> checked = checkedAgainstMacs(snapshot, results);
    ProbeSnapshot moved = followMovedHosts(snapshot, checked);
    applyProbeResults(m_inventory.hostTable, snapshot, checked, steadyClockMs(), m_settings.zuvoTimeout);
    confirmWakes(snapshot);
    if (passEnds)
        emit probePassApplied();
    return moved;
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
        if (!hosts.at(target.hostIndex).wakeResent && m_hooks.resendWake &&
            m_hooks.resendWake(target.hostIndex)) {
            HostRecord host = hosts.at(target.hostIndex);
            host.state = StateStarting;
            host.waitSeconds = 0;
            host.waitStartedMs = steadyClockMs();
            host.wakeResent = true;
            hosts.store(target.hostIndex, host);
            m_services.log.info(QStringLiteral("%1 did not come up within %2 s of its wake; the wake packets "
                                               "were sent once more.")
                                    .arg(name, timeout));
            continue;
        }
        HostRecord host = hosts.at(target.hostIndex);
        const QString text =
            host.wakeResent
                ? QStringLiteral("%1 did not come up: no answer within %2 s of its wake, nor "
                                 "within %2 s of sending its packets once more.")
                      .arg(name, timeout)
                : QStringLiteral("%1 did not come up within %2 s of its wake.").arg(name, timeout);
        host.wakeResent = false;
        hosts.store(target.hostIndex, host);
        m_services.log.warning(text);
        emit notificationRequested(QStringLiteral("Quorvel"), text, StatusDisplay::InformationIcon,
                                   StatusDisplay::NotificationMs);
    }
}

ProbeSnapshot StatusMonitor::localSnapshot() const
{
    ProbeSnapshot snapshot = takeProbeSnapshot(m_inventory.hostTable);
    // After the removal a target's position no longer matches its table row, so callers must go
    // through hostIndex.
    if (m_hooks.probesHere)
        snapshot.removeIf([this](const ProbeTarget& target) {
            return !m_hooks.probesHere(m_inventory.hostTable.at(target.hostIndex));
        });
    return snapshot;
}

void StatusMonitor::refreshStatusThread()
{
    m_services.log.debug(QStringLiteral("frmWake::RefreshStatusThread()"));
    ProbeSnapshot snapshot = localSnapshot();
    const qsizetype firstCount = orderedSnapshot(snapshot);
    // The hosts likely to answer in a round of their own, confirmed before the silent ones are tried.
    const QList<ProbeSnapshot> parts =
        firstCount > 0 && firstCount < snapshot.size()
            ? QList<ProbeSnapshot>{snapshot.first(firstCount), snapshot.sliced(firstCount)}
            : QList<ProbeSnapshot>{snapshot};
    ProbeSnapshot moved;
    for (const ProbeSnapshot& part : parts)
        moved += applyResults(
            part, m_prober.probeAll(probeAddresses(part), m_settings.pingTimeout, probePorts(part)), false);
    // A pass on this thread is what a report or a fresh load shows: a host found at a new address is
    // probed there now rather than shown with the state it had at the old one.
    if (!moved.isEmpty())
        applyResults(moved,
                     m_prober.probeAll(probeAddresses(moved), m_settings.pingTimeout, probePorts(moved)),
                     false);
    emit probePassApplied();
}

void StatusMonitor::runStartupRefresh()
{
    // Probing comes before the display, so the first texts shown rest on real results.
    refreshStatusThread();
    refreshStatus(false);
}

// Returns only after onWorkerPassFinished has run, so the results are already in the table. It
// must be called on this object's thread, where that event is delivered.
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
    // Waiting comes first, because the end of the pass may start the timer again; stopStatusTimer
    // then stops it before another tick can run.
    waitForPingThreadToFinish();
    // Must be read before stopStatusTimer, which clears the flag.
    m_resumeTimerAfterLoad = m_timerEnabled;
    stopStatusTimer();
}

void StatusMonitor::resumeAfterLoad()
{
    refreshStatusThread();
    // The true suppresses change reports, as the states of freshly loaded hosts are not changes to
    // tell the user about.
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
    QList<PingResult> results;
    if (!address.isEmpty())
        results = m_prober.probeAll({address}, m_settings.pingTimeout, {host.checkPorts});
    // The same rule as the pass: an answer from another card at the address is none.
    if (m_hooks.neighbourMacs && !results.isEmpty() && results.first().answered())
        checkAnswerMacs({{0, host.macAddress, host.state, address, {}, host.skipMacCheck}}, results,
                        m_hooks.neighbourMacs());
    const PingResult result = results.value(0);
    if (!result.foreignMac.isEmpty()) {
        probe.foreignMac = result.foreignMac;
        m_services.log.warning(foreignAnswerLine(host, address, result.foreignMac));
    }
    probe.online = result.answered();
    probe.roundTripMs = probe.online ? result.roundTripMs : -1;
    probe.stateText = stateText(m_services, probe.online ? StateOnline : StateOffline);
    return probe;
}
