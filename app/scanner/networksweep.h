#pragma once

#include "scanner/localinterface.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QTimer>

#include <array>
#include <memory>

class ProbeSocket;
class QSocketNotifier;
class ReverseNames;
struct NeighbourEntry;
struct Services;

// A host the sweep found, with what could be learnt about it.
struct FoundHost
{
    QString address;
    QString macAddress; // "???" when it could not be read
    QString name;       // the reverse name, else the address
};
Q_DECLARE_METATYPE(FoundHost)

// One sweep of a /24 on the event loop, never blocking it: one datagram from a
// socket of its own to every address 1 to 254, a few per event pass. A host is
// found when its datagram comes back as "1", when it reports the port
// unreachable, or when it sent nothing back but its neighbour entry shows it
// answered ARP (a firewall that drops UDP). A host that answers something
// else is not listed. An unreachable report for
// one address only means nobody is there.
//
// After the last datagram the sweep waits `settleMs` and reads the neighbour
// table. A silent host the system knew from before (its entry had gone stale)
// is not confirmed at once: the datagram sets the kernel to ask it again after
// a delay (5 s by default). While such entries are being checked the sweep
// reads the table again every `recheckPollMs`, up to `recheckLimitMs` after
// the last datagram; then, once the names of the hosts found so far are known,
// it emits finished(). The sockets stay open: late answers and later neighbour
// checks still report hosts, until the next sweep or closeSockets().
class NetworkSweep : public QObject
{
    Q_OBJECT

public:
    struct Timing
    {
        int settleMs = 200;
        QList<int> lateChecksMs{1000, 6000}; // further neighbour checks after the last datagram
        int datagramsPerPass = 64;
        int recheckPollMs = 250;
        int recheckLimitMs = 10000; // the kernel's delay and its three probes a second apart, with room

        // A sweep whose sockets close with its list (the command line): the same settle, no late checks.
        static Timing withoutLateChecks();
    };

    explicit NetworkSweep(Services& services, QObject* parent = nullptr);
    ~NetworkSweep() override;

    void setTiming(const Timing& timing) { m_timing = timing; }
    // The card the sweep starts from: its own address gets its own MAC address.
    void setLocalInterface(const LocalInterface& card) { m_card = card; }

    // Sweeps `prefix` ("192.168.1.") 1 to 254 on `port`; closes the sockets of a sweep before.
    void start(const QString& prefix, quint16 port);
    void closeSockets();
    bool isSending() const { return m_phase == Phase::Sending; }
    QString prefix() const { return m_prefix; }

signals:
    void progressChanged(int percent);
    void hostFound(const FoundHost& host);
    void finished();
    // The sweep ended early on an error (already logged).
    void stopped();

private:
    enum class Phase
    {
        Idle,
        Sending,
        Settling, // after the last datagram, until no neighbour entry is being checked any more
        Naming,   // the list is complete once the names looked up are known
        Done,
    };

    struct Slot
    {
        std::unique_ptr<ProbeSocket> socket;
        std::unique_ptr<QSocketNotifier> notifier;
    };

    void sendNextPass();
    bool sendTo(int hostNumber);
    void readAnswers(int hostNumber);
    void closeSlot(int hostNumber);
    void onCheckTimer();
    // Reports the hosts the table shows present; returns how many of this sweep's silent
    // addresses the kernel is still checking.
    int checkNeighbours();
    void settleAfterCheck(int stillChecking);
    void markFound(int hostNumber, const QString& knownMac = {});
    QString macAddressOf(const QString& address);
    void onNameResolved(const QString& address, const QString& name);
    void stopOnError();
    void finishIfReady();

    Services& m_services;
    Timing m_timing;
    LocalInterface m_card;
    QString m_prefix;
    quint16 m_port = 7;
    std::array<Slot, 255> m_slots; // index = last address group, 0 unused
    int m_nextHost = 1;
    Phase m_phase = Phase::Idle;
    QSet<int> m_found;
    QSet<int> m_answeredOther;
    QHash<QString, QString> m_macOfPendingName;
    QTimer m_passTimer;
    QTimer m_checkTimer;
    QTimer m_recheckTimer;
    QList<int> m_checksLeft;
    QElapsedTimer m_sinceLastDatagram;
    ReverseNames* m_names = nullptr;
};
