#pragma once

#include "wake/magicpacket.h"

#include <QDeadlineTimer>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <deque>
#include <memory>

class LogWriter;

// The second packet of every wake, sent from the event loop once its pause
// has passed, so that a wake never blocks the program and a thousand wakes
// take one pause, not a thousand.
class SecondPacketQueue : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds Pause{200};

    explicit SecondPacketQueue(LogWriter& log, QObject* parent = nullptr);

    // Sends the packet's datagram again once the pause has passed, measured on a monotonic clock.
    void schedule(std::unique_ptr<MagicPacket> packet);
    qsizetype pending() const { return qsizetype(m_entries.size()); }
    // Runs the event loop until every scheduled packet has gone out (at most one pause).
    void waitUntilSent();

signals:
    void allSent();

private:
    void sendDue();
    void arm();

    struct Entry
    {
        QDeadlineTimer due;
        std::unique_ptr<MagicPacket> packet;
    };
    LogWriter& m_log;
    // Every entry waits the same pause, so the order of scheduling is the order of sending.
    std::deque<Entry> m_entries;
    QTimer m_timer;
};
