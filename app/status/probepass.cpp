#include "status/probepass.h"

#include "core/hosttable.h"

#include <algorithm>
#include <limits>

ProbeSnapshot takeProbeSnapshot(const HostTable& hosts)
{
    ProbeSnapshot snapshot;
    snapshot.reserve(hosts.size());
    for (qsizetype i = hosts.upperBound(); i >= 0; --i) {
        const HostRecord& host = hosts.at(i);
        if (host.isBlank())
            continue;
        snapshot.append({static_cast<qint32>(i), host.macAddress, host.state,
                         host.isDynamicHost ? host.hostName : host.ipAddress, host.checkPorts,
                         host.skipMacCheck});
    }
    return snapshot;
}

QStringList probeAddresses(const ProbeSnapshot& snapshot)
{
    QStringList addresses;
    addresses.reserve(snapshot.size());
    for (const ProbeTarget& target : snapshot)
        addresses.append(target.address);
    return addresses;
}

QList<QList<quint16>> probePorts(const ProbeSnapshot& snapshot)
{
    QList<QList<quint16>> ports;
    ports.reserve(snapshot.size());
    for (const ProbeTarget& target : snapshot)
        ports.append(target.ports);
    return ports;
}

namespace {
// Reduces a MAC to its hex digits in upper case: "aa:bb-0c" becomes "AABB0C". Texts without such
// digits all become empty and so compare equal.
QString macDigits(const QString& mac)
{
    QString digits;
    digits.reserve(12);
    for (const QChar c : mac) {
        if (c.isDigit() || (c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f')))
            digits.append(c.toUpper());
    }
    return digits;
}
} // namespace

bool sameMacAddress(const QString& a, const QString& b)
{
    return macDigits(a) == macDigits(b);
}

QString macText(const QString& mac)
{
    const QString digits = macDigits(mac);
    if (digits.size() != 12)
        return mac;
    QString text;
    for (qsizetype i = 0; i < 12; i += 2) {
        if (i > 0)
            text += QLatin1Char(':');
        text += digits.mid(i, 2);
    }
    return text;
}

void checkAnswerMacs(const ProbeSnapshot& snapshot, QList<PingResult>& results,
                     const NeighbourMacs& neighbours)
{
    QHash<QString, qsizetype> addressesOf; // MAC digits → addresses where the table shows it
    for (const QString& mac : neighbours)
        ++addressesOf[macDigits(mac)];
    for (qsizetype k = 0; k < snapshot.size() && k < results.size(); ++k) {
        PingResult& result = results[k];
        const ProbeTarget& target = snapshot.at(k);
        if (!result.answered() || target.skipMacCheck)
            continue;
        const auto entry = neighbours.constFind(target.address);
        if (entry == neighbours.cend())
            continue;
        if (sameMacAddress(*entry, target.macAddress)) {
            result.macChecked = true;
        } else if (addressesOf.value(macDigits(*entry)) > 1) {
            result.routerMac = macText(*entry);
        } else {
            result = PingResult{};
            result.foreignMac = macText(*entry);
        }
    }
}

qsizetype putLikelyAnswersFirst(ProbeSnapshot& snapshot, const NeighbourMacs& neighbours)
{
    const auto rest = std::stable_partition(snapshot.begin(), snapshot.end(), [&](const ProbeTarget& target) {
        return target.state == StateOnline || target.state == StateStarting ||
               neighbours.contains(target.address);
    });
    return rest - snapshot.begin();
}

void applyTransition(HostRecord& host, const PingResult& result, qint64 nowMs, qint32 zuvoTimeOutSeconds)
{
    host.previousState = host.state;
    if (host.foreignMac != result.foreignMac || host.routerMac != result.routerMac ||
        host.macChecked != result.macChecked) {
        host.foreignMac = result.foreignMac;
        host.routerMac = result.routerMac;
        host.macChecked = result.macChecked;
        host.needsRedraw = true; // the tooltip names the other device or says how the state was checked
    }
    if (result.answered()) {
        host.state = StateOnline;
        host.waitStartedMs = 0;
        host.wakeResent = false; // the wake has been answered
        host.pingTime = QString::number(result.roundTripMs);
        return;
    }
    if (host.state == StateStarting || host.state == StateShuttingDown) {
        if (host.waitStartedMs == 0)
            host.waitStartedMs = nowMs;
        const qint64 waited = std::max<qint64>(nowMs - host.waitStartedMs, 0) / 1000;
        // A wait that no longer fits the 16-bit counter is over as well.
        if (waited < zuvoTimeOutSeconds && waited <= std::numeric_limits<qint16>::max()) {
            host.waitSeconds = static_cast<qint16>(waited);
        } else {
            host.state = StateOffline;
            host.waitSeconds = 0;
            host.waitStartedMs = 0;
        }
        return;
    }
    host.state = StateOffline;
    host.waitStartedMs = 0;
    host.pingTime = QStringLiteral("-1");
}

void applyProbeResults(HostTable& hosts, const ProbeSnapshot& snapshot, const QList<PingResult>& results,
                       qint64 nowMs, qint32 zuvoTimeOutSeconds)
{
    for (qsizetype k = 0; k < snapshot.size() && k < results.size(); ++k) {
        const ProbeTarget& target = snapshot.at(k);
        if (target.hostIndex > hosts.upperBound())
            continue;
        // A host that could not be probed is not known to be offline.
        if (!results.at(k).probed())
            continue;
        const HostRecord& current = hosts.at(target.hostIndex);
        if (current.macAddress != target.macAddress || current.state != target.state)
            continue;
        HostRecord host = current;
        applyTransition(host, results.at(k), nowMs, zuvoTimeOutSeconds);
        hosts.store(target.hostIndex, host); // keeps the MAC index: the key is unchanged
    }
}
