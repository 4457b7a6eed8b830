#pragma once

#include <QObject>
#include <QTimer>

struct Session;

// Every way out of the program. Menus and signals only ask for the exit;
// the exit timer carries it out, after their handlers have returned.
class ProgramExit : public QObject
{
    Q_OBJECT
public:
    static constexpr int ExitTimerMs = 500;

    explicit ProgramExit(Session& session, QObject* parent = nullptr);

    void startExitTimer();
    // Sets ExitRequested; the exit timer ends the program.
    void requestExit();

    // Saves the hosts file and the settings, releases the instance lock,
    // waits for running work and closes the windows, then ends the event
    // loop. With MinimizeToTray and no exit asked for, it only hides the
    // window in the tray and returns true.
    bool initShutdown();
    bool ended() const { return m_ended; }

private:
    void runExitTick();

    Session& m_session;
    QTimer m_timer;
    bool m_exiting = false;
    bool m_ended = false;
};
