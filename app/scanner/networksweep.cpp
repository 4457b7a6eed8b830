/*
 * Probes the 254 addresses of one network and reports each host once, whether its own answer or
 * the neighbour table gave it away. A zero-interval timer sends the datagrams in passes, then
 * notifiers read answers while a second timer checks the neighbour table. Every discovery goes
 * through markFound(), which stores the MAC address and asks for the name; the host is reported
 * when the name arrives. The phase runs from Sending through Settling and Naming to Done, and
 * finished() is emitted on that last step. The slot of an address ties these paths together:
 * without an open socket there, the neighbour table is ignored for it.
 */
#include "scanner/networksweep.h"

#include "core/logwriter.h"
#include "core/services.h"
#include "lang/language.h"
#include "scanner/neighbourtable.h"
#include "scanner/probesocket.h"
#include "scanner/reversenames.h"

#include <QHostAddress>
#include <QSocketNotifier>

#include <algorithm>

namespace {
constexpr int LastHost = 254;
// A host flooding a socket must not hold the event loop: the rest waits for the next pass.
constexpr int ReadsPerActivation = 16;
const QByteArray Probe("1");

// The answer of an echo service: the number 1 again, whatever the blanks.
bool isEchoOfProbe(const QByteArray& data)
{
    bool numeric = false;
    // Compared as a number, so "1", " 1\r\n" and "1.0" all count, while "10" or an empty datagram
    // does not.
    const double value = QString::fromLatin1(data).trimmed().toDouble(&numeric);
    return numeric && value == 1.0;
}

QString errorText(const ProbeSocket::Result& result)
{
    return QString::number(result.error) + QStringLiteral(": ") + result.description;
}
} // namespace

NetworkSweep::NetworkSweep(Services& services, QObject* parent)
    : QObject(parent), m_services(services), m_names(new ReverseNames(this))
{
    // An interval of 0 fires once per pass of the event loop, so answers and window events are
    // handled between two batches.
    m_passTimer.setInterval(0);
    connect(&m_passTimer, &QTimer::timeout, this, &NetworkSweep::sendNextPass);
    m_checkTimer.setSingleShot(true);
    connect(&m_checkTimer, &QTimer::timeout, this, &NetworkSweep::onCheckTimer);
    m_recheckTimer.setSingleShot(true);
    connect(&m_recheckTimer, &QTimer::timeout, this, [this] { settleAfterCheck(checkNeighbours()); });
    connect(m_names, &ReverseNames::resolved, this, &NetworkSweep::onNameResolved);
}

NetworkSweep::Timing NetworkSweep::Timing::withoutLateChecks()
{
    Timing timing;
    // onCheckTimer() then runs just once, after settleMs; rechecks of entries still being asked
    // can follow it.
    timing.lateChecksMs.clear();
    return timing;
}

NetworkSweep::~NetworkSweep()
{
    closeSockets();
}

void NetworkSweep::start(const QString& prefix, quint16 port)
{
    // Comes first, because it stops the old timers and notifiers before the state they work on is
    // reset.
    closeSockets();
    m_prefix = prefix;
    m_port = port;
    m_nextHost = 1;
    m_found.clear();
    m_answeredOther.clear();
    // Names still being looked up for the sweep before find no MAC address here and are dropped in
    // onNameResolved().
    m_macOfPendingName.clear();
    m_phase = Phase::Sending;
    m_checksLeft.clear();
    m_checkTimer.stop();
    m_recheckTimer.stop();
    m_passTimer.start();
}

void NetworkSweep::closeSockets()
{
    m_passTimer.stop();
    m_checkTimer.stop();
    m_recheckTimer.stop();
    m_phase = Phase::Idle;
    for (int i = 1; i <= LastHost; ++i)
        closeSlot(i);
}

void NetworkSweep::closeSlot(int hostNumber)
{
    Slot& slot = m_slots[static_cast<size_t>(hostNumber)];
    if (slot.notifier) {
        // This may run inside the notifier's own signal.
        slot.notifier->setEnabled(false);
        slot.notifier.release()->deleteLater();
    }
    slot.socket.reset();
}

void NetworkSweep::sendNextPass()
{
    // With 64 per pass the batches end at 64, 128, 192 and 254, the last one cut short by
    // LastHost. The progress shown is 25, 50, 75 and 100.
    const int last = std::min(LastHost, m_nextHost + m_timing.datagramsPerPass - 1);
    for (; m_nextHost <= last; ++m_nextHost) {
        if (!sendTo(m_nextHost)) {
            stopOnError();
            return;
        }
    }
    emit progressChanged((last * 100) / LastHost);
    if (m_nextHost <= LastHost)
        return;
    m_passTimer.stop();
    m_phase = Phase::Settling;
    // All later checks and the recheck limit are measured from this moment, not from one another.
    m_sinceLastDatagram.start();
    m_checksLeft = m_timing.lateChecksMs;
    // The settle time joins the late checks as the first item, giving 200, 1000 and 6000 with the
    // default timing. Each firing removes the item it was started for.
    m_checksLeft.prepend(m_timing.settleMs);
    m_checkTimer.start(m_timing.settleMs);
}

// Returns false when the whole sweep must end, with the reason already logged; an address where
// nobody answers is still true.
bool NetworkSweep::sendTo(int hostNumber)
{
    const Language& lang = m_services.lang;
    const QHostAddress target(m_prefix + QString::number(hostNumber));
    if (target.protocol() != QAbstractSocket::IPv4Protocol) {
        m_services.log.error(
            lang.text(TextId::ScanError, false, true, false, QStringLiteral("Scan error: ")) + m_prefix +
            QString::number(hostNumber));
        return false;
    }
    Slot& slot = m_slots[static_cast<size_t>(hostNumber)];
    slot.socket = std::make_unique<ProbeSocket>();
    ProbeSocket::Result result = slot.socket->open(target.toIPv4Address(), m_port);
    if (result.outcome == ProbeSocket::Outcome::Failed) {
        m_services.log.error(
            lang.text(TextId::SocketLibraryError, QStringLiteral("Could not open WinSock 2.0: ")) +
            QStringLiteral(" (") + errorText(result) + QLatin1Char(')'));
        slot.socket.reset();
        return false;
    }
    // A result other than Nothing from open() skips the send and is judged by the same switch.
    if (result.outcome == ProbeSocket::Outcome::Nothing)
        result = slot.socket->send(Probe);
    switch (result.outcome) {
    case ProbeSocket::Outcome::Nothing:
    case ProbeSocket::Outcome::Data:
        break;
    case ProbeSocket::Outcome::Refused:
        // The refusal already proves the host is there, so no notifier is made and its socket is
        // not read any further.
        markFound(hostNumber);
        return true;
    case ProbeSocket::Outcome::HostUnreachable:
        // A failed ARP request for this one address: nobody there.
        slot.socket.reset();
        return true;
    case ProbeSocket::Outcome::NetworkUnreachable:
        m_services.log.error(
            lang.text(TextId::ScanError, false, true, false, QStringLiteral("Scan error: ")) +
            errorText(result) +
            lang.text(TextId::MaybeNotConnected, true, false, false,
                      QStringLiteral(" Maybe you're not connected?")));
        // No address can be reached this way, so the sockets opened so far are closed too.
        closeSockets();
        return false;
    case ProbeSocket::Outcome::Failed:
        m_services.log.error(
            lang.text(TextId::ScanError, false, true, false, QStringLiteral("Scan error: ")) +
            errorText(result));
        slot.socket.reset();
        return false;
    }
    // The notifier watches the socket's descriptor, so closeSlot() has to retire it before the
    // socket goes.
    slot.notifier = std::make_unique<QSocketNotifier>(slot.socket->descriptor(), QSocketNotifier::Read);
    connect(slot.notifier.get(), &QSocketNotifier::activated, this,
            [this, hostNumber] { readAnswers(hostNumber); });
    return true;
}

void NetworkSweep::readAnswers(int hostNumber)
{
    Slot& slot = m_slots[static_cast<size_t>(hostNumber)];
    // After 16 reads the rest stays in the socket, and the notifier fires again for it on the next
    // pass.
    for (int reads = 0; reads < ReadsPerActivation && slot.socket; ++reads) {
        const ProbeSocket::Result result = slot.socket->read();
        switch (result.outcome) {
        case ProbeSocket::Outcome::Data:
            // An echo still lists a host that sent something else before; m_answeredOther only
            // blocks the neighbour table.
            if (isEchoOfProbe(result.data))
                markFound(hostNumber);
            else
                m_answeredOther.insert(hostNumber); // not our echo: not listed, whatever ARP says
            continue;
        case ProbeSocket::Outcome::Refused:
            markFound(hostNumber);
            continue;
        case ProbeSocket::Outcome::HostUnreachable:
            // Linux reports a failed ARP request this way, seconds later: nobody there.
            closeSlot(hostNumber);
            return;
        case ProbeSocket::Outcome::Nothing:
            return;
        case ProbeSocket::Outcome::NetworkUnreachable:
        case ProbeSocket::Outcome::Failed:
            // Not an answer; a socket that keeps failing would spin, so it goes.
            closeSlot(hostNumber);
            return;
        }
    }
}

void NetworkSweep::onCheckTimer()
{
    // Drops the check that is running now, so the first item left is the next one due.
    if (!m_checksLeft.isEmpty())
        m_checksLeft.removeFirst();
    const int stillChecking = checkNeighbours();
    if (!m_checksLeft.isEmpty())
        m_checkTimer.start(
            std::max(0, m_checksLeft.first() - static_cast<int>(m_sinceLastDatagram.elapsed())));
    settleAfterCheck(stillChecking);
}

int NetworkSweep::checkNeighbours()
{
    int stillChecking = 0;
    // If the table cannot be read it is empty, so nothing is being checked and the sweep moves on
    // with the direct answers.
    const QList<NeighbourEntry> table = readNeighbourTable();
    for (const NeighbourEntry& entry : table) {
        // The prefix ends in a dot, so "192.168.1." does not match 192.168.10.5.
        if (!entry.address.startsWith(m_prefix))
            continue;
        bool ok = false;
        const int hostNumber = QStringView(entry.address).mid(m_prefix.size()).toInt(&ok);
        // An address counts only while its socket is open and it has neither been found nor
        // answered with other data. This also leaves out groups 0 and 255.
        if (!ok || hostNumber < 1 || hostNumber > LastHost ||
            !m_slots[static_cast<size_t>(hostNumber)].socket || m_answeredOther.contains(hostNumber) ||
            m_found.contains(hostNumber))
            continue;
        if (entry.confirmsPresence())
            markFound(hostNumber, entry.macAddress);
        else if (entry.state == NeighbourEntry::State::Checking)
            ++stillChecking;
    }
    return stillChecking;
}

void NetworkSweep::settleAfterCheck(int stillChecking)
{
    // Late checks also come here after settling; they can report hosts but must not move the phase
    // back.
    if (m_phase != Phase::Settling)
        return;
    // Polls every 250 ms while the kernel is still asking, but for no more than about 10 s, so an
    // entry that never settles cannot hold up the end.
    if (stillChecking > 0 && m_sinceLastDatagram.elapsed() < m_timing.recheckLimitMs) {
        m_recheckTimer.start(m_timing.recheckPollMs);
        return;
    }
    m_phase = Phase::Naming;
    // When no name is pending, for instance because nothing was found, no signal would come later
    // to finish the sweep.
    finishIfReady();
}

void NetworkSweep::markFound(int hostNumber, const QString& knownMac)
{
    // A host can be noticed by its echo, a refusal and the neighbour table; the first one reports
    // it.
    if (m_found.contains(hostNumber))
        return;
    m_found.insert(hostNumber);
    const QString address = m_prefix + QString::number(hostNumber);
    // Stored before the lookup starts, since onNameResolved() takes a missing MAC address as a
    // sign of an older sweep. A MAC address from the neighbour check saves reading the table
    // again.
    m_macOfPendingName.insert(address, knownMac.isEmpty() ? macAddressOf(address) : knownMac);
    m_names->lookUp(address);
}

QString NetworkSweep::macAddressOf(const QString& address)
{
    // The machine's own address does not appear in its neighbour table, so its MAC address comes
    // from the card.
    const QString mac =
        address == m_card.address ? m_card.macAddress : completeMacAddress(readNeighbourTable(), address);
    if (mac.isEmpty()) {
        m_services.log.warning(
            m_services.lang.text(TextId::NoMacAddress, QStringLiteral("Could not get a MAC address.")));
        // Must not be empty, or onNameResolved() would drop the host as one from an older sweep.
        return QStringLiteral("???");
    }
    return mac;
}

void NetworkSweep::onNameResolved(const QString& address, const QString& name)
{
    const QString mac = m_macOfPendingName.take(address);
    if (!address.startsWith(m_prefix) || mac.isEmpty())
        return; // from a sweep before this one
    // Reported before the finish check, so the last host is in the list when finished() arrives.
    emit hostFound({address, mac, name});
    finishIfReady();
}

void NetworkSweep::finishIfReady()
{
    // Done is set before the signal, so hosts found by late answers do not emit finished() again.
    if (m_phase == Phase::Naming && m_names->pending() == 0) {
        m_phase = Phase::Done;
        emit finished();
    }
}

void NetworkSweep::stopOnError()
{
    m_passTimer.stop();
    // Idle keeps finishIfReady() from emitting finished() after stopped(), even if names are still
    // being looked up.
    m_phase = Phase::Idle;
    emit stopped();
}
