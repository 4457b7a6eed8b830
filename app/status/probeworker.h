#pragma once

#include "status/echoprober.h"
#include "status/probepass.h"

#include <QObject>

struct Services;

// Runs probe passes on the worker thread. It only reads the snapshot it is
// given and hands the results back; the tables stay with the user-interface thread.
class ProbeWorker : public QObject
{
    Q_OBJECT
public:
    ProbeWorker(Services& services, EchoProber& prober) : m_services(services), m_prober(prober) {}

    // Probes every host of the snapshot once, then emits passFinished (on the worker thread).
    void runPass(const ProbeSnapshot& snapshot, qint32 timeoutMs);

signals:
    void passFinished(const ProbeSnapshot& snapshot, const QList<PingResult>& results, quintptr threadId);

private:
    Services& m_services;
    EchoProber& m_prober;
};
