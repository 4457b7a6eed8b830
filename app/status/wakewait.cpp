#include "status/wakewait.h"

#include "core/hostinventory.h"
#include "core/logwriter.h"
#include "core/services.h"
#include "settings/appsettings.h"
#include "status/echoprober.h"
#include "status/hostfollow.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QSet>
#include <QTimer>

#include <algorithm>

namespace {
// The pause between two passes over the hosts that have not answered yet.
constexpr qint64 PassIntervalMs = 500;
// The shortest wait for a service's connection: a service off the link may take longer than an echo.
constexpr qint32 ServiceTimeoutMs = 1000;
} // namespace

WakeWait::WakeWait(Services& services, HostInventory& inventory, const AppSettings& settings, Hooks hooks)
    : m_services(services), m_inventory(inventory), m_settings(settings), m_hooks(std::move(hooks))
{}

bool WakeWait::waitFor(const QList<qint32>& hosts, qint32 seconds)
{
    HostTable& table = m_inventory.hostTable;
    QList<qint32> pending;
    for (const qint32 index : hosts) {
        if (index >= 0 && index <= table.upperBound() && !pending.contains(index))
            pending.append(index);
    }
    const qint64 waitMs = qint64(std::max(seconds, 0)) * 1000;
    const qint64 resendAtMs = std::min(qint64(std::max(m_settings.zuvoTimeout, 0)) * 1000, waitMs / 2);
    const QString what = m_servicePort
                             ? QStringLiteral("to accept connections to TCP port %1").arg(m_servicePort)
                             : QStringLiteral("to answer");
    m_services.log.info(
        pending.size() == 1
            ? QStringLiteral("Waiting up to %1 s for the woken host %2.").arg(seconds).arg(what)
            : QStringLiteral("Waiting up to %1 s for %2 woken hosts %3.")
                  .arg(seconds)
                  .arg(pending.size())
                  .arg(what));
    const QString cameUp = m_servicePort ? QStringLiteral("%1 came up %2 s after its wake (TCP port ") +
                                               QString::number(m_servicePort) + QStringLiteral(" accepted).")
                                         : QStringLiteral("%1 came up %2 s after its wake.");
    EchoProber prober(m_services);
    QElapsedTimer clock;
    clock.start();
    bool resent = false;
    QSet<qint32> reportedForeign; // hosts whose address answered from another MAC, logged once
    while (!pending.isEmpty()) {
        // Hosts of a site are up when their relay says so; the others are probed.
        QList<qint32> remoteUp;
        QList<qint32> remoteSilent;
        QList<qint32> probed;
        for (const qint32 index : std::as_const(pending)) {
            const std::optional<qint32> remote =
                m_hooks.remoteState ? m_hooks.remoteState(table.at(index)) : std::nullopt;
            if (!remote)
                probed.append(index);
            else
                (*remote == StateOnline ? remoteUp : remoteSilent).append(index);
        }
        pending = probed;
        QStringList addresses;
        QList<QList<quint16>> ports;
        for (const qint32 index : std::as_const(pending)) {
            const HostRecord& host = table.at(index);
            addresses.append(host.isDynamicHost ? host.hostName : host.ipAddress);
            ports.append(host.checkPorts);
        }
        QList<PingResult> results;
        if (!pending.isEmpty())
            results = m_servicePort ? prober.connectAll(addresses, m_servicePort,
                                                        std::max(m_settings.pingTimeout, ServiceTimeoutMs))
                                    : prober.probeAll(addresses, m_settings.pingTimeout, ports);
        if (m_hooks.neighbourMacs &&
            std::any_of(results.cbegin(), results.cend(), [](const PingResult& r) { return r.answered(); })) {
            ProbeSnapshot snapshot;
            for (qsizetype k = 0; k < pending.size(); ++k)
                snapshot.append({pending.at(k),
                                 table.at(pending.at(k)).macAddress,
                                 StateStarting,
                                 addresses.at(k),
                                 {},
                                 table.at(pending.at(k)).skipMacCheck});
            checkAnswerMacs(snapshot, results, m_hooks.neighbourMacs());
            for (qsizetype k = 0; k < results.size(); ++k) {
                const QString& foreign = results.at(k).foreignMac;
                if (foreign.isEmpty() || reportedForeign.contains(pending.at(k)))
                    continue;
                reportedForeign.insert(pending.at(k));
                const HostRecord& host = table.at(pending.at(k));
                m_services.log.warning(
                    QStringLiteral("%1 (%2): the answer came from MAC %3, not from the host's "
                                   "MAC %4; the address belongs to another device now.")
                        .arg(host.hostName, addresses.at(k), macText(foreign), macText(host.macAddress)));
            }
        }
        // Online, its wait over; the log says after how long. A relay's report carries no round trip.
        const auto markUp = [&](qint32 index, const PingResult* answer, const QString& line) {
            HostRecord host = table.at(index);
            host.state = StateOnline;
            if (answer)
                host.pingTime = QString::number(answer->roundTripMs);
            host.waitSeconds = 0;
            host.wakeResent = false;
            table.store(index, host);
            m_services.log.info(line.arg(host.hostName).arg(clock.elapsed() / 1000));
        };
        for (const qint32 index : std::as_const(remoteUp))
            markUp(index, nullptr, QStringLiteral("%1 came up %2 s after its wake (as its relay reports)."));
        followMovedHosts(pending, addresses, results);
        QList<qint32> silent = remoteSilent;
        for (qsizetype k = 0; k < pending.size(); ++k) {
            const qint32 index = pending.at(k);
            if (!results.value(k).answered()) {
                silent.append(index);
                continue;
            }
            markUp(index, &results.at(k), cameUp);
        }
        pending = silent;
        if (pending.isEmpty() || clock.elapsed() >= waitMs ||
            (m_hooks.stopRequested && m_hooks.stopRequested()))
            break;
        if (!resent && clock.elapsed() >= resendAtMs && m_hooks.resendWake) {
            resent = true;
            for (const qint32 index : std::as_const(pending)) {
                if (!m_hooks.resendWake(index))
                    continue;
                HostRecord host = table.at(index);
                host.wakeResent = true;
                table.store(index, host);
                m_services.log.info(
                    QStringLiteral("%1 has not answered %2 s after its wake; the wake packets "
                                   "were sent once more.")
                        .arg(host.hostName)
                        .arg(clock.elapsed() / 1000));
            }
        }
        // The event loop runs meanwhile: the second packet of every resent wake goes out on time.
        QEventLoop loop;
        QTimer::singleShot(std::min(PassIntervalMs, std::max<qint64>(waitMs - clock.elapsed(), 0)), &loop,
                           &QEventLoop::quit);
        loop.exec();
    }
    for (const qint32 index : std::as_const(pending)) {
        HostRecord host = table.at(index);
        host.state = StateOffline;
        host.pingTime = QStringLiteral("-1");
        host.waitSeconds = 0;
        host.wakeResent = false;
        table.store(index, host);
        m_services.log.warning(
            QStringLiteral("%1 did not come up within %2 s of its wake.").arg(host.hostName).arg(seconds));
    }
    return pending.isEmpty();
}

bool WakeWait::waitUntilDown(qint32 host, qint32 seconds)
{
    HostTable& table = m_inventory.hostTable;
    if (host < 0 || host > table.upperBound())
        return false;
    const qint64 waitMs = qint64(std::max(seconds, 0)) * 1000;
    EchoProber prober(m_services);
    QElapsedTimer clock;
    clock.start();
    // One lost reply is no shutdown; two in a row, a pass apart, are.
    int silentPasses = 0;
    while (clock.elapsed() < waitMs && !(m_hooks.stopRequested && m_hooks.stopRequested())) {
        const HostRecord& record = table.at(host);
        const QList<PingResult> results =
            prober.probeAll({record.isDynamicHost ? record.hostName : record.ipAddress},
                            m_settings.pingTimeout, {record.checkPorts});
        silentPasses = results.value(0).answered() ? 0 : silentPasses + 1;
        if (silentPasses >= 2) {
            HostRecord down = table.at(host);
            down.state = StateOffline;
            down.pingTime = QStringLiteral("-1");
            down.waitSeconds = 0;
            table.store(host, down);
            m_services.log.info(QStringLiteral("%1 went offline %2 s after its shutdown.")
                                    .arg(down.hostName)
                                    .arg(clock.elapsed() / 1000));
            return true;
        }
        QEventLoop loop;
        QTimer::singleShot(std::min(PassIntervalMs, std::max<qint64>(waitMs - clock.elapsed(), 0)), &loop,
                           &QEventLoop::quit);
        loop.exec();
    }
    m_services.log.warning(QStringLiteral("%1 did not go offline within %2 s of its shutdown.")
                               .arg(table.at(host).hostName)
                               .arg(seconds));
    return false;
}

void WakeWait::followMovedHosts(const QList<qint32>& pending, const QStringList& addresses,
                                const QList<PingResult>& results)
{
    if (!m_settings.followHostsByMac || !m_hooks.presentNeighbours ||
        std::all_of(results.cbegin(), results.cend(), [](const PingResult& r) { return r.answered(); }))
        return;
    HostTable& table = m_inventory.hostTable;
    ProbeSnapshot snapshot;
    for (qsizetype k = 0; k < pending.size() && k < addresses.size(); ++k)
        snapshot.append(
            {pending.at(k), table.at(pending.at(k)).macAddress, StateStarting, addresses.at(k), {}});
    // A /Close run never writes the hosts file: the new address lasts for this wait.
    for (const HostMove& move : findMovedHosts(table, snapshot, results, m_hooks.presentNeighbours())) {
        HostRecord host = table.at(move.hostIndex);
        host.ipAddress = move.to;
        table.store(move.hostIndex, host);
        m_services.log.info(QStringLiteral("%1 (MAC %2) has moved from %3 to %4; waiting for it there.")
                                .arg(host.hostName, host.macAddress, move.from, move.to));
    }
}
