#include "status/statustexts.h"

#include "core/formattext.h"
#include "core/hosttable.h"
#include "core/services.h"
#include "core/statetexts.h"
#include "lang/language.h"

namespace {
QString tooltipLine(Services& services, const HostRecord& host)
{
    return QStringLiteral("IP: ") + host.IPAddress + QStringLiteral(" - ") + QStringLiteral(" MAC: ") +
           host.MACAddress + QLatin1Char(' ') + fGetStatusAsString(services, host.State) +
           QStringLiteral(" (Ping ") + host.PingTime + QStringLiteral(")\n");
}
} // namespace

QString waitingStatusText(Services& services, const HostRecord& host)
{
    QString templ;
    if (host.State == StateStarting)
        templ = services.lang.fGetText(23, QStringLiteral("Waiting since %2 seconds for %1 to appear."));
    else if (host.State == StateShuttingDown)
        templ = services.lang.fGetText(275, QStringLiteral("Waiting since %2 seconds for %1 to shut down."));
    else
        return {};
    return FormatText(templ, QVariantList{host.HostName, host.WaitSeconds});
}

QString settledStatusText(Services& services, const HostRecord& host)
{
    QString templ;
    if (host.State == StateOffline)
        templ = services.lang.fGetText(22, QStringLiteral("%1 is offline."));
    else if (host.State == StateOnline)
        templ = services.lang.fGetText(25, QStringLiteral("%1 is online."));
    else
        return {};
    return FormatText(templ, QVariantList{host.HostName});
}

QString buildTooltip(Services& services, const HostTable& hosts, qsizetype index)
{
    const HostRecord& host = hosts.at(index);
    QString text = tooltipLine(services, host);
    if (!host.ForeignMac.isEmpty())
        text += QStringLiteral("Answered by another device: MAC ") + host.ForeignMac + QLatin1Char('\n');
    if (host.SharesListItem) {
        if (host.MergedHosts) {
            for (const qint32 merged : *host.MergedHosts) {
                // The list may be older than the table; a vanished index has no line.
                if (merged >= 0 && merged <= hosts.upperBound())
                    text += tooltipLine(services, hosts.at(merged));
            }
        }
    } else if (!host.Manufacturer.isEmpty()) {
        text += services.lang.fGetText(268, QStringLiteral("Manufacturer")) + QStringLiteral(": ") +
                host.Manufacturer + QLatin1Char('\n');
    }
    return text;
}

QString statusBarLine(const HostRecord& host)
{
    return host.StatusText + QStringLiteral(" IP: ") + host.IPAddress + QStringLiteral(" - MAC: ") +
           host.MACAddress;
}

QString stateChangeSentence(Services& services, const HostRecord& host)
{
    const QString templ =
        services.lang.fGetText(240, QStringLiteral("The state of host %1(%2) changed from %3 to %4."));
    return FormatText(templ, QVariantList{host.HostName, host.IPAddress,
                                          fGetStatusAsString(services, host.PreviousState),
                                          fGetStatusAsString(services, host.State)});
}
