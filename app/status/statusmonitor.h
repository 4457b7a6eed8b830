#pragma once

#include "status/echoprober.h"
#include "status/probepass.h"
#include "status/statusdisplay.h"

#include <QObject>
#include <QThread>
#include <QTimer>

#include <functional>
#include <memory>

class ProbeWorker;
struct AppSettings;
struct HostInventory;
struct HostRecord;
struct Services;

// The status monitor: the status timer (tmrPing), the probe pass on the
// worker thread or on the calling thread, and the display pass with its
// change reports. Lives on the user-interface thread, which alone writes the
// tables: the worker probes a snapshot and hands its results back.
//
// Settings are read live from AppSettings: RefreshTime (timer interval),
// ZUVO_TimeOut (the wait of a woken host, by the clock), Ping_TimeOut,
// UseMutiThreading, ThreadPriority, and the state-change command and
// notification switches.
class StatusMonitor : public QObject
{
    Q_OBJECT
public:
    struct Hooks
    {
        // The program is exiting: the next tick switches the timer off.
        std::function<bool()> exitRequested;
        // Sends a woken host's packets once more; false when nothing went out.
        std::function<bool(qint32 hostIndex)> resendWake;
        // The neighbour table now: answers at an address that another MAC holds do not count.
        std::function<NeighbourMacs()> neighbourMacs;
        // The entries of the neighbour table confirmed lately: where hosts that moved are now.
        std::function<NeighbourMacs()> presentNeighbours;
        // Saves the hosts file after hosts moved to new addresses; false when it failed.
        std::function<bool()> saveHostsFile;
        // Whether this program probes the host; unset: every host. Hosts of a site take their state
        // from its relay.
        std::function<bool(const HostRecord& host)> probesHere;
    };

    // What one probe of one host found, for the command line.
    struct HostProbe
    {
        QString name;
        QString ipAddress; // the address probed (a dynamic host's resolved address)
        QString stateText; // the display text of Online or Offline
        bool online = false;
        qint32 roundTripMs = -1; // -1 without an answer
        QString foreignMac;      // the other card that answered at the address in the host's place
    };

    StatusMonitor(Services& services, HostInventory& inventory, const AppSettings& settings,
                  QObject* parent = nullptr);
    ~StatusMonitor() override; // waits for a running pass

    void setHooks(Hooks hooks) { m_hooks = std::move(hooks); }

    // The shortest interval of the status timer, the options dialog's lowest value.
    static constexpr qint32 MinRefreshTimeMs = 1000;

    // The status timer. Starting takes the interval from RefreshTime (raised
    // to MinRefreshTimeMs, with a log line); the timer stays off while a
    // worker pass runs and comes back when it ends.
    void startStatusTimer();
    void stopStatusTimer();
    bool statusTimerEnabled() const { return m_timerEnabled; }
    // A new interval at once (the options dialog); false for a negative one.
    bool setRefreshInterval(qint32 milliseconds);
    int refreshIntervalMs() const { return m_timer.interval(); }

    // One timer tick (runStatusTick): show the last pass's results, then probe
    // again, on the worker or right here.
    void runStatusTick();

    // Start-up: one probe pass on the calling thread and one display pass
    // (changes are logged; commands and notifications wait for StartupComplete).
    void runStartupRefresh();
    void setStartupComplete(bool complete) { m_display.setStartupComplete(complete); }
    bool startupComplete() const { return m_display.startupComplete(); }

    // One probe pass on the calling thread, results applied at once.
    void refreshStatusThread();
    // One display pass (rebuilding the host list calls it with true).
    void refreshStatus(bool noNotification) { m_display.refreshStatus(noNotification); }

    // Waits for a running worker pass (its results are applied), handling
    // events meanwhile; user input waits until it is over. Call before
    // replacing or resizing the host table.
    void waitForPingThreadToFinish();
    bool workerPassRunning() const { return m_workerPassRunning; }
    // The worker's priority as set by the last worker pass.
    QThread::Priority workerPriority() const;

    // The two hooks of loading a hosts file (HostsFile::Hooks):
    // wait for the worker, remember whether the timer ran, stop it ...
    void pauseForLoad();
    // ... then one probe pass here, one display pass without change reports,
    // and the timer again if it ran before.
    void resumeAfterLoad();

    // Probes one host now, outside the cycle; the table is not touched.
    HostProbe probeHost(const HostRecord& host);

    StatusDisplay& display() { return m_display; }

signals:
    // The display pass's requests to the window (see StatusDisplay).
    void hostIconChanged(qint32 hostIndex);
    void hostStateTextChanged(qint32 hostIndex, const QString& stateText);
    void statusRefreshed();
    void selectedHostStatusChanged(const QString& line);
    void notificationRequested(const QString& caption, const QString& text, int icon, int displayMs);
    // A probe pass's results were applied to the table.
    void probePassApplied();

private:
    qint32 refreshInterval(qint32 milliseconds);
    struct ThreadStopper
    {
        void operator()(QThread* thread) const;
    };

    bool startWorkerThread();
    void onWorkerPartFinished(const ProbeSnapshot& part, const QList<PingResult>& results);
    void onWorkerPassFinished(const ProbeSnapshot& snapshot, const QList<PingResult>& results,
                              quintptr threadId);
    // The pass's snapshot, the hosts likely to answer first; the number of those.
    qsizetype orderedSnapshot(ProbeSnapshot& snapshot) const;
    // `passEnds`: the last part of a pass, which emits probePassApplied. Returns the hosts that moved.
    ProbeSnapshot applyResults(const ProbeSnapshot& snapshot, const QList<PingResult>& results,
                               bool passEnds = true);
    // A woken host that did not come up within the wake time-out gets its packets once more;
    // after the second time-out the user is told.
    void confirmWakes(const ProbeSnapshot& snapshot);
    // Answers from another MAC than the host's are none; the log says which MAC answered.
    QList<PingResult> checkedAgainstMacs(const ProbeSnapshot& snapshot, const QList<PingResult>& results);
    // Hosts whose MAC shows up at another address of their subnet take that address (FollowHostsByMac);
    // their results become "not probed", so they keep their state until they are probed there. Returns
    // them as targets at their new addresses.
    ProbeSnapshot followMovedHosts(const ProbeSnapshot& snapshot, QList<PingResult>& results);
    // The hosts this program probes itself.
    ProbeSnapshot localSnapshot() const;
    bool exitRequested() const { return m_hooks.exitRequested && m_hooks.exitRequested(); }

    Services& m_services;
    HostInventory& m_inventory;
    const AppSettings& m_settings;
    Hooks m_hooks;
    StatusDisplay m_display;
    EchoProber m_prober;
    QTimer m_timer;
    bool m_timerEnabled = false; // on for the user, even while a worker pass holds the timer off
    bool m_workerPassRunning = false;
    bool m_resumeTimerAfterLoad = false;
    // Declared last: the thread stops (and the worker with it) before the rest goes.
    std::unique_ptr<ProbeWorker> m_worker;
    std::unique_ptr<QThread, ThreadStopper> m_thread;
};
