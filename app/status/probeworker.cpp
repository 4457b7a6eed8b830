/*
 * Splits a probe pass in two when asked, so the front part's results go out by signal before the
 * remainder is probed.
 */
#include "status/probeworker.h"

#include "core/logwriter.h"
#include "core/services.h"

#include <QThread>

void ProbeWorker::runPass(const ProbeSnapshot& snapshot, qsizetype firstCount, qint32 timeoutMs)
{
    m_services.log.debug(QStringLiteral("frmWake::RefreshStatusThread()"));
    ProbeSnapshot rest = snapshot;
    // With 0 or the full size there is no split, and passFinished alone carries the whole
    // snapshot.
    if (firstCount > 0 && firstCount < snapshot.size()) {
        const ProbeSnapshot first = snapshot.first(firstCount);
        emit partFinished(first, m_prober.probeAll(probeAddresses(first), timeoutMs, probePorts(first)));
        rest = snapshot.sliced(firstCount);
    }
    const QList<PingResult> results = m_prober.probeAll(probeAddresses(rest), timeoutMs, probePorts(rest));
    emit passFinished(rest, results, reinterpret_cast<quintptr>(QThread::currentThreadId()));
}
