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

    // Probes every host of the snapshot once (on the worker thread): the first `firstCount` targets
    // in a round of their own, whose results partFinished hands back at once, then the rest, then
    // passFinished with the rest's results.
    void runPass(const ProbeSnapshot& snapshot, qsizetype firstCount, qint32 timeoutMs);

signals:
    void partFinished(const ProbeSnapshot& part, const QList<PingResult>& results);
    void passFinished(const ProbeSnapshot& snapshot, const QList<PingResult>& results, quintptr threadId);

private:
    Services& m_services;
    EchoProber& m_prober;
};
