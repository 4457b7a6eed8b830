#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class QProcess;

// One test host: a network namespace whose eth0 is plugged into the LAN's bridge.
struct LanHost
{
    QString netns;      // name of its network namespace ("h1"), for `ip netns exec`
    QString address;    // its IPv4 address in the LAN ("192.0.2.11")
    QString macAddress; // MAC address of its eth0, lower case with colons
    QString bridgePort; // the veth on the bridge side ("vh1")
};

// A small LAN of network namespaces inside the LanSandbox: the bridge br0
// with 192.0.2.1/24 (this process's own address, TEST-NET-1, never routed)
// and one namespace per host. The hosts answer echo requests, show up in the
// neighbour table with their MAC addresses, answer UDP with port-unreachable
// and can run programs (listeners) of their own.
//
//     VirtualLan lan;                        // needs LanSandbox::active()
//     LanHost* pc = lan.addHost(QStringLiteral("192.0.2.11"));
//     lan.setAnswersEcho(*pc, false);       // up, but silent to echo requests
//     LanSandbox::setHostsEntries({{QStringLiteral("pc1.lan"), pc->address}});
//
// Everything is removed again when the object goes: programs started in the
// hosts are killed, the named namespaces deleted, the bridge removed.
class VirtualLan
{
public:
    static inline const QString BridgeAddress = QStringLiteral("192.0.2.1");
    static constexpr int PrefixLength = 24;

    VirtualLan();
    ~VirtualLan();
    VirtualLan(const VirtualLan&) = delete;
    VirtualLan& operator=(const VirtualLan&) = delete;

    // False when the bridge could not be made; error() says why.
    bool isReady() const { return m_ready; }
    QString error() const { return m_error; }

    // A new host with `address` (in 192.0.2.0/24), up and answering. Null on
    // failure, with error() set. The host stays valid as long as the LAN.
    LanHost* addHost(const QString& address);
    const QList<std::shared_ptr<LanHost>>& hosts() const { return m_hosts; }

    // Plugs the host's eth0 in or out: unplugged, it is gone from the LAN.
    bool setLinkUp(const LanHost& host, bool up);
    // Up but ignoring echo requests (net.ipv4.icmp_echo_ignore_all), or answering again.
    bool setAnswersEcho(const LanHost& host, bool answers);
    // Makes the host's firewall (nftables) drop what `match` selects, e.g.
    // "icmp type echo-request" or "tcp dport 22": the packets vanish unanswered.
    bool dropInHost(const LanHost& host, const QString& match);
    // Moves the host to another address of the LAN (a dynamic host's new lease).
    bool changeAddress(LanHost& host, const QString& address);

    // Starts a program inside the host; the LAN kills it when it goes. Null on failure.
    QProcess* startInHost(const LanHost& host, const QString& program, const QStringList& arguments);
    // Runs a program inside the host and waits for it; true on exit code 0.
    bool runInHost(const LanHost& host, const QStringList& command, QString* output = nullptr);

    // Runs a program (no shell) and waits; true on exit code 0. On failure
    // `error` gets the command and its error output.
    static bool run(const QStringList& command, QString* output = nullptr, QString* error = nullptr);

private:
    bool ip(const QStringList& arguments);

    bool m_ready = false;
    QString m_error;
    QList<std::shared_ptr<LanHost>> m_hosts;
    QList<QProcess*> m_processes;
};
