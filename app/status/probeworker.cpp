#include "status/probeworker.h"

#include "core/logwriter.h"
#include "core/services.h"

#include <QThread>

void ProbeWorker::runPass(const ProbeSnapshot& snapshot, qint32 timeoutMs)
{
    m_services.log.debug(QStringLiteral("frmWake::RefreshStatusThread()"));
    const QList<PingResult> results =
        m_prober.probeAll(probeAddresses(snapshot), timeoutMs, probePorts(snapshot));
    emit passFinished(snapshot, results, reinterpret_cast<quintptr>(QThread::currentThreadId()));
}
