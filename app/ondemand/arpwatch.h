#pragma once

#include "ondemand/arprequest.h"

#include <QObject>

class QSocketNotifier;

// The ARP requests that reach this machine from others, on every interface: a packet socket with a
// kernel filter that lets only ARP requests through, read from the event loop. Needs CAP_NET_RAW.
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

signals:
    void requestSeen(const ArpRequest& request);

private:
    void readRequests();

    int m_fd = -1;
    QSocketNotifier* m_notifier = nullptr;
};
