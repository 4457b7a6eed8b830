#pragma once

#include "ondemand/arpwatch.h"
#include "ondemand/demandpolicy.h"
#include "ondemand/synwatch.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QTimer>

#include <functional>

struct HostInventory;
struct HostRecord;
struct Services;

// Wake on demand. Passive: an ARP request from another machine for a sleeping host's address wakes
// it through the normal wake (the host becomes Starting, the status cycle confirms it), with a log
// line naming who asked. Proxy: a sleeping host answers no ARP, so a client's connection sends no
// SYN; this machine answers the requests for it with its own MAC, takes the client's SYN on the
// host's ports as the demand (never answering it), wakes the host, and once the host answers ARP
// again announces the host's own MAC (gratuitous ARP) so the client's next SYN reaches the host.
class WakeOnDemand : public QObject
{
    Q_OBJECT
public:
    // A woken host that has not answered by then is given back (announced with its own MAC, no
    // longer answered for).
    static constexpr qint64 GiveBackMs = 180'000;
    static constexpr int UpCheckMs = 500;

    // `wake` is the normal wake of one host (WakeEngine::wakeHost); true when its packet went out.
    using Wake = std::function<bool(qint32 hostIndex)>;
    WakeOnDemand(Services& services, HostInventory& inventory, Wake wake, QObject* parent = nullptr);

    // Starts watching with the ignored addresses of `ignoreText` and the routes' gateways, as a proxy
    // when `proxy`. False with one log line when it cannot watch (no CAP_NET_RAW): the feature stays
    // off.
    bool start(const QString& ignoreText, bool proxy = false);
    void stop();
    bool isWatching() const { return m_arp.isWatching(); }
    // The hosts answered for now, by address.
    qsizetype proxiedHosts() const { return m_proxied.size(); }

private:
    struct Proxied
    {
        int interfaceIndex = 0;
        QByteArray hostMac;
        qint64 wokenAt = -1; // on m_clock; -1 while not woken
    };

    void handleArp(const ArpRequest& packet);
    void handleSyn(const TcpSyn& syn);
    void wakeFor(qint32 index, const ArpRequest& asker);
    void answerFor(const HostRecord& host, quint32 address, const ArpRequest& request);
    void checkProxied();
    // Stops answering for the host and announces its own MAC.
    void giveBack(quint32 address, const QString& why);
    qint32 hostAt(quint32 address) const;

    Services& m_services;
    HostInventory& m_inventory;
    Wake m_wake;
    ArpWatch m_arp;
    SynWatch m_syn;
    DemandPolicy m_policy;
    QElapsedTimer m_clock;
    bool m_proxy = false;
    QHash<quint32, Proxied> m_proxied;
    QTimer m_upCheck;
};
