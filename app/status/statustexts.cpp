#include "status/statustexts.h"

#include "core/formattext.h"
#include "core/hosttable.h"
#include "core/services.h"
#include "core/statetexts.h"
#include "lang/language.h"

#include <QDateTime>

namespace {
QString tooltipLine(Services& services, const HostRecord& host, bool onDemandWatched)
{
    return QStringLiteral("IP: ") + host.ipAddress + QStringLiteral(" - ") + QStringLiteral(" MAC: ") +
           host.macAddress + QLatin1Char(' ') + hostStateText(services, host, onDemandWatched) +
           QStringLiteral(" (Ping ") + host.pingTime + QStringLiteral(")\n");
}
} // namespace

QString waitingStatusText(Services& services, const HostRecord& host)
{
    QString templ;
    if (host.state == StateStarting)
        templ = services.lang.text(TextId::WaitingForHostToStart,
                                   QStringLiteral("Waiting since %2 seconds for %1 to appear."));
    else if (host.state == StateShuttingDown)
        templ = services.lang.text(TextId::WaitingForHostToShutDown,
                                   QStringLiteral("Waiting since %2 seconds for %1 to shut down."));
    else
        return {};
    // The list order fixes the numbers: %1 is the name and %2 the seconds, so a translation may
    // place them in either order. For pc1 after 12 seconds the English text becomes "Waiting since
    // 12 seconds for pc1 to appear."
    return fillPlaceholders(templ, QVariantList{host.hostName, host.waitSeconds});
}

QString settledStatusText(Services& services, const HostRecord& host)
{
    QString templ;
    if (host.state == StateOffline)
        templ = services.lang.text(TextId::HostIsOffline, QStringLiteral("%1 is offline."));
    else if (host.state == StateOnline)
        templ = services.lang.text(TextId::HostIsOnline, QStringLiteral("%1 is online."));
    else
        return {};
    return fillPlaceholders(templ, QVariantList{host.hostName});
}

namespace {
// Why an Online state was not checked against the host's MAC.
QString notMacCheckedLine(const HostRecord& host)
{
    if (host.skipMacCheck)
        return QStringLiteral("Not MAC-checked (turned off for this host)");
    if (!host.routerMac.isEmpty())
        return QStringLiteral("Not MAC-checked (routed: MAC %1 answers for several addresses)")
            .arg(host.routerMac);
    return QStringLiteral("Not MAC-checked (routed)");
}
} // namespace

QString buildTooltip(Services& services, const HostTable& hosts, qsizetype index, bool onDemandWatched)
{
    const HostRecord& host = hosts.at(index);
    QString text = tooltipLine(services, host, onDemandWatched);
    if (host.lastDemandAt != 0)
        text += QStringLiteral("Last woken on demand for ") + host.lastDemandBy + QStringLiteral(" at ") +
                QDateTime::fromMSecsSinceEpoch(host.lastDemandAt)
                    .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) +
                QLatin1Char('\n');
    if (!host.foreignMac.isEmpty())
        text += QStringLiteral("Answered by another device: MAC ") + host.foreignMac + QLatin1Char('\n');
    else if (host.state == StateOnline && !host.macChecked)
        text += notMacCheckedLine(host) + QLatin1Char('\n');
    if (host.sharesListItem) {
        if (host.mergedHosts) {
            for (const qint32 merged : *host.mergedHosts) {
                // The list may be older than the table; a vanished index has no line.
                if (merged >= 0 && merged <= hosts.upperBound())
                    text += tooltipLine(services, hosts.at(merged), onDemandWatched);
            }
        }
    } else if (!host.manufacturer.isEmpty()) {
        text += services.lang.text(TextId::Manufacturer, QStringLiteral("Manufacturer")) +
                QStringLiteral(": ") + host.manufacturer + QLatin1Char('\n');
    }
    return text;
}

QString statusBarLine(const HostRecord& host)
{
    return host.statusText + QStringLiteral(" IP: ") + host.ipAddress + QStringLiteral(" - MAC: ") +
           host.macAddress;
}

QString stateChangeSentence(Services& services, const HostRecord& host)
{
    const QString templ = services.lang.text(
        TextId::HostStateChanged, QStringLiteral("The state of host %1(%2) changed from %3 to %4."));
    // Both states are read from the record, so previousState must still hold the old one when this
    // is called.
    return fillPlaceholders(templ, QVariantList{host.hostName, host.ipAddress,
                                                stateText(services, host.previousState),
                                                stateText(services, host.state)});
}
