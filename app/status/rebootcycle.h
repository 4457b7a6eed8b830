#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

class StatusMonitor;
struct HostInventory;
struct Services;

// Reboot for a host that cannot reboot itself: shut it down, wait until the
// status cycle finds it Offline (or it has not answered two passes in a row
// while Shutting down), wake it, wait until it is Online again. One
// cycle serves one host; each step has its own time-out, and a step that runs
// out ends the cycle with a log line and a message to the user. The shutdown
// and the wake come in as steps, so this class needs neither plug-ins nor
// packets of its own.
class RebootCycle : public QObject
{
    Q_OBJECT
public:
    struct Steps
    {
        // Asks the host to shut down and calls `done` with false when it refused (which the step
        // itself tells the user), at once or later from the event loop.
        std::function<void(qint32 hostIndex, std::function<void(bool accepted)> done)> shutDown;
        // Sends the host's wake packets; false when nothing went out.
        std::function<bool(qint32 hostIndex)> wake;
    };
    // How long each wait may take.
    struct TimeOuts
    {
        qint32 offlineMs = 3 * 60 * 1000;
        qint32 onlineMs = 3 * 60 * 1000;
    };
    // The window's limits: 3 minutes a step, longer where the status cycle itself waits longer. A
    // silent host stays Shutting down for the wake time-out (ZUVO_TimeOut) before it counts as
    // Offline, and a woken host gets its packets once more after it.
    static TimeOuts timeOutsFor(qint32 wakeTimeOutSeconds);
    enum class Phase
    {
        Idle,
        ShuttingDown,
        Offline,
        Starting,
        Online,
        Failed,
    };

    RebootCycle(Services& services, HostInventory& inventory, StatusMonitor& monitor, Steps steps,
                TimeOuts timeOuts, QObject* parent = nullptr);

    // Starts the cycle for the host; false when it cannot start (no such host, shutdown refused
    // before this returns).
    bool start(qint32 hostIndex);
    Phase phase() const { return m_phase; }
    // The word shown for a phase ("Shutting down", "Offline", ...).
    static QString phaseText(Phase phase);

signals:
    void phaseChanged(qint32 hostIndex, RebootCycle::Phase phase);
    // The cycle is over: Online reached, or a step failed.
    void finished(bool succeeded);

private:
    void onProbePass();
    void onTimeOut();
    void enter(Phase phase);
    void fail(const QString& reason, bool tellUser = true);
    bool hostStillThere() const;
    QString hostName() const;

    Services& m_services;
    HostInventory& m_inventory;
    Steps m_steps;
    TimeOuts m_timeOuts;
    QTimer m_timer;
    Phase m_phase = Phase::Idle;
    qint32 m_hostIndex = -1;
    bool m_shutdownAccepted = false;
    // Passes in a row in which the Shutting down host did not answer, and its wait counter then.
    qint32 m_silentPasses = 0;
    qint16 m_lastWait = 0;
    QString m_macAddress; // the host the cycle began with, should the table change meanwhile
};
