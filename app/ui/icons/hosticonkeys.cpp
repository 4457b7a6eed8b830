/*
 * Builds the key of a host's composed picture by appending suffixes to its icon file name: state,
 * then timer, then group or connection. HostImageList appends its overlay suffixes in the same
 * order, and a key built in another order would miss its picture and end at the fallback.
 */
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
    qint32 state = host.state;
    bool timer = host.wakeOnAlarm;
    // One online member is enough to turn the whole item online, and one active alarm to give it
    // the timer; other member states are ignored.
    if (host.sharesListItem && host.mergedHosts) {
        for (const qint32 merged : *host.mergedHosts) {
            if (merged < 0 || merged > hosts.upperBound())
                continue; // the list may be older than the table
            const HostRecord& other = hosts.at(merged);
            if (state != StateOnline && other.state == StateOnline)
                state = StateOnline;
            timer = timer || other.wakeOnAlarm;
        }
    }
    QString key = host.iconFile;
    // An online "pc.ico" with a timer on a LAN gives "pc.ico_online_timer_lan"; connection type -1
    // ends the key after "_timer".
    if (allOverlays || display.showOnlineState) {
        if (state == StateOffline || state == StateStarting)
            key += QStringLiteral("_offline");
        else if (state == StateOnline || state == StateShuttingDown)
            key += QStringLiteral("_online");
    } else {
        // Composed pictures exist only under a state suffix, so a hidden state still needs one.
        key += QStringLiteral("_offline");
    }
    if ((allOverlays || display.showActiveTimer) && timer)
        key += QStringLiteral("_timer");
    if (host.sharesListItem)
        key += QStringLiteral("_group");
    else if (allOverlays || display.showConnectionType)
        key += connectionSuffix(host.connectionType);
    return key;
}

QString fallbackIconKey(const HostRecord& host)
{
    // Any state below StateOffline is drawn offline too, and merged hosts play no part here.
    if (host.state <= StateOffline || host.state == StateStarting)
        return host.wakeOnAlarm ? BuiltinPictures::OfflineTimer : BuiltinPictures::Offline;
    if (host.state == StateOnline || host.state == StateShuttingDown)
        return host.wakeOnAlarm ? BuiltinPictures::OnlineTimer : BuiltinPictures::Online;
    return {};
}
