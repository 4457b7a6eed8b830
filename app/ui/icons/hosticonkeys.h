#pragma once

#include <QString>

class HostTable;
struct HostRecord;

// The display settings that decide what a host's icon shows.
struct IconDisplay
{
    bool showOnlineState = true;
    bool showActiveTimer = true;
    bool showConnectionType = true;
};

// The picture key of a host's icon: IconFile, "_online"/"_offline", then
// "_timer", then "_group" for an item that stands for several hosts or the
// connection suffix. An item's merged hosts lend it their Online state and
// active timer. With allOverlays the display settings are ignored (the
// options dialog's preview).
QString hostIconKey(const HostTable& hosts, qsizetype index, const IconDisplay& display, bool allOverlays);

// The built-in picture for a host whose own icon is missing, by its own State
// and WakeOnAlarm; Starting is drawn offline and Shutting down online, as on
// the regular path. Empty (no picture) for a state that is none of the four.
QString fallbackIconKey(const HostRecord& host);

// Keys of the four built-in pictures, in their fixed order (indexes 1 to 4).
namespace BuiltinPictures {
inline const QString OfflineTimer = QStringLiteral("img_offline_timer");
inline const QString Online = QStringLiteral("img_online");
inline const QString OnlineTimer = QStringLiteral("img_online_timer");
inline const QString Offline = QStringLiteral("img_offline");
} // namespace BuiltinPictures
