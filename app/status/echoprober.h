#pragma once

#include <QList>
#include <QStringList>

#include <atomic>
#include <vector>

struct Services;

// Results of the echo probe: a host is online exactly when its status is PingSuccess.
constexpr qint32 PingSuccess = 0;
constexpr qint32 PingGeneralFailure = 11050; // the ICMP status "general failure": every kind of failure
// No request could be sent (the system's queues stayed full): nothing is known, the host keeps its state.
constexpr qint32 PingNotProbed = -1;

struct PingResult
{
    PingResult() = default;
    PingResult(qint32 status, qint32 roundTripMs, quint16 port = 0)
        : status(status), roundTripMs(roundTripMs), port(port)
    {}

    qint32 status = PingGeneralFailure;
    qint32 roundTripMs = 0; // set only with PingSuccess
    quint16 port = 0;       // the TCP port whose connection answered; 0 when the echo did
    // Set when an answer came from another MAC than the host's own (see checkAnswerMacs); the
    // result then counts as no answer.
    QString foreignMac;
    // The answer matched the host's MAC in the neighbour table.
    bool macChecked = false;
    // The answer counted unchecked: the MAC at the address is seen at several addresses (a router's).
    QString routerMac;

    bool answered() const { return status == PingSuccess; }
    bool probed() const { return status != PingNotProbed; }
};

// The echo probe (modMain's ping): 32 bytes of "A" per request, the time-out
// in milliseconds. An address is a dotted IPv4 address or a name to resolve;
// the empty text is this computer. Safe to use from any thread.
class EchoProber
{
public:
    explicit EchoProber(Services& services);

    // Probes all addresses at once over one socket, names resolved
    // concurrently first; the results in the order of `addresses`. Empty
    // after an unexpected error, so that a pass changes no host.
    // `ports[i]` are TCP ports checked at the same time for address i: an
    // accepted connection counts as an answer as well, and so does a refused one
    // on this machine's own links (behind a router the router may be the one refusing).
    QList<PingResult> probeAll(const QStringList& addresses, qint32 timeoutMs,
                               const QList<QList<quint16>>& ports = {});

    // One address: PingSuccess with `roundTripMs` set, or PingGeneralFailure.
    qint32 ping(const QString& address, qint32& roundTripMs, qint32 timeoutMs);

    // A TCP connection to `port` of every address at once, no echo: PingSuccess (with `port` set)
    // only where the connection was accepted, so that a service counts once it is up, not its host.
    QList<PingResult> connectAll(const QStringList& addresses, quint16 port, qint32 timeoutMs);

private:
    // The addresses' values (network byte order, 0 where a name did not resolve), names resolved
    // concurrently; `resolvedText` gets the dotted address of each.
    std::vector<quint32> resolveAll(const QStringList& addresses, QStringList& resolvedText);
    QList<PingResult> probe(const QStringList& addresses, qint32 timeoutMs,
                            const QList<QList<quint16>>& ports);

    Services& m_services;
    // The refusal of every ICMP socket is reported once, not on every pass.
    std::atomic<bool> m_refusalReported{false};
};
