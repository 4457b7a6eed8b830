/*
 * Keeps sent packets for one pause and then sends each again from a single-shot timer, which is
 * always set for the front entry. sendDue empties what is due and arms the timer for the rest, or
 * emits allSent when none is left.
 */
#include "wake/secondpacketqueue.h"

#include "core/logwriter.h"

#include <QEventLoop>

SecondPacketQueue::SecondPacketQueue(LogWriter& log, QObject* parent) : QObject(parent), m_log(log)
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &SecondPacketQueue::sendDue);
}

void SecondPacketQueue::schedule(std::unique_ptr<MagicPacket> packet)
{
    m_entries.push_back({QDeadlineTimer(Pause, Qt::PreciseTimer), std::move(packet)});
    // A running timer is already set for an earlier entry, so it stays as it is.
    if (!m_timer.isActive())
        arm();
}

void SecondPacketQueue::arm()
{
    if (m_entries.empty()) {
        emit allSent();
        return;
    }
    m_timer.start(std::chrono::milliseconds(m_entries.front().due.remainingTime()));
}

void SecondPacketQueue::sendDue()
{
    while (!m_entries.empty() && m_entries.front().due.hasExpired()) {
        const std::unique_ptr<MagicPacket> packet = std::move(m_entries.front().packet);
        m_entries.pop_front();
        packet->wakeUp();
        if (!packet->lastSendSucceeded())
            m_log.info(QStringLiteral("The second wake packet for %1 could not be sent: %2")
                           .arg(packet->nicAddress(), packet->lastSendError()));
    }
    arm();
}

void SecondPacketQueue::waitUntilSent()
{
    // With nothing queued no allSent would come, and the loop below would not end.
    if (m_entries.empty())
        return;
    QEventLoop loop;
    connect(this, &SecondPacketQueue::allSent, &loop, &QEventLoop::quit);
    loop.exec();
}
