#pragma once

#include "ondemand/arpwatch.h"
#include "ondemand/demandpolicy.h"

#include <QElapsedTimer>
#include <QObject>

#include <functional>

struct HostInventory;
struct Services;

// Wake on demand in passive mode: an ARP request from another machine for a sleeping host's address
// wakes it through the normal wake (the host becomes Starting, the status cycle confirms it), with a
// log line naming who asked.
class WakeOnDemand : public QObject
{
    Q_OBJECT
public:
    // `wake` is the normal wake of one host (WakeEngine::wakeHost); true when its packet went out.
    using Wake = std::function<bool(qint32 hostIndex)>;
    WakeOnDemand(Services& services, HostInventory& inventory, Wake wake, QObject* parent = nullptr);

    // Starts watching with the ignored addresses of `ignoreText` and the routes' gateways. False
    // with one log line when it cannot watch (no CAP_NET_RAW): the feature stays off.
    bool start(const QString& ignoreText);
    void stop();
    bool isWatching() const { return m_watch.isWatching(); }

    // One request as the watch saw it; public for the tests of the policy's wiring.
    void handleRequest(const ArpRequest& request);

private:
    Services& m_services;
    HostInventory& m_inventory;
    Wake m_wake;
    ArpWatch m_watch;
    DemandPolicy m_policy;
    QElapsedTimer m_clock;
};
