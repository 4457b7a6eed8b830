#pragma once

#include "ondemand/arprequest.h"

#include <QObject>

class QSocketNotifier;

// The ARP packets (requests and replies) that reach this machine from others, on every interface: a
// packet socket with a kernel filter that lets only ARP through, read from the event loop; it also
// sends the proxy's answers. Needs CAP_NET_RAW.
class ArpWatch : public QObject
{
    Q_OBJECT
public:
    explicit ArpWatch(QObject* parent = nullptr);
    ~ArpWatch() override;

    // False, with the reason in plain words (the missing capability named), when it cannot watch.
    bool start(QString* error);
    void stop();
    bool isWatching() const { return m_fd >= 0; }
    // Sends a whole frame out of the interface; false when it did not go out.
    bool send(int interfaceIndex, const QByteArray& frame);
    // This machine's MAC (6 bytes) and IPv4 address on the interface; empty or 0 when it has none.
    static QByteArray interfaceMac(int interfaceIndex);
    static quint32 interfaceAddress(int interfaceIndex);

signals:
    void arpSeen(const ArpRequest& packet);

private:
    void readRequests();

    int m_fd = -1;
    QSocketNotifier* m_notifier = nullptr;
};
