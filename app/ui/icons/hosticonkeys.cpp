#include "ui/icons/hosticonkeys.h"

#include "core/hosttable.h"

namespace {
QString connectionSuffix(qint32 type)
{
    switch (type) {
    case ConnectionLan:
        return QStringLiteral("_lan");
    case ConnectionWLan:
        return QStringLiteral("_wlan");
    case ConnectionUsb:
        return QStringLiteral("_usb");
    case ConnectionBluetooth:
        return QStringLiteral("_bt");
    case ConnectionVpn:
        return QStringLiteral("_vpn");
    case -1:
        return {};
    default:
        return QStringLiteral("_other");
    }
}
} // namespace

QString hostIconKey(const HostTable& hosts, qsizetype index, const IconDisplay& display, bool allOverlays)
{
    const HostRecord& host = hosts.at(index);
    qint32 state = host.State;
    bool timer = host.WakeOnAlarm;
    if (host.SharesListItem && host.MergedHosts) {
        for (const qint32 merged : *host.MergedHosts) {
            if (merged < 0 || merged > hosts.upperBound())
                continue; // the list may be older than the table
            const HostRecord& other = hosts.at(merged);
            if (state != StateOnline && other.State == StateOnline)
                state = StateOnline;
            timer = timer || other.WakeOnAlarm;
        }
    }
    QString key = host.IconFile;
    if (allOverlays || display.ShowOnlineState) {
        if (state == StateOffline || state == StateStarting)
            key += QStringLiteral("_offline");
        else if (state == StateOnline || state == StateShuttingDown)
            key += QStringLiteral("_online");
    } else {
        key += QStringLiteral("_offline");
    }
    if ((allOverlays || display.ShowActiveTimer) && timer)
        key += QStringLiteral("_timer");
    if (host.SharesListItem)
        key += QStringLiteral("_group");
    else if (allOverlays || display.ShowConnectionType)
        key += connectionSuffix(host.ConnectionType);
    return key;
}

QString fallbackIconKey(const HostRecord& host)
{
    if (host.State <= StateOffline || host.State == StateStarting)
        return host.WakeOnAlarm ? BuiltinPictures::OfflineTimer : BuiltinPictures::Offline;
    if (host.State == StateOnline || host.State == StateShuttingDown)
        return host.WakeOnAlarm ? BuiltinPictures::OnlineTimer : BuiltinPictures::Online;
    return {};
}
