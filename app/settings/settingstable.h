#pragma once

#include "settings/appsettings.h"

#include <array>
#include <limits>
#include <variant>

// Every key of the "Settings" section in one table: the field of AppSettings
// it fills, its default, the step of the load and of the save it belongs to,
// and the range a number must keep. Loading, saving and the defaults all walk
// this table in its order (the load order), so a new setting is one row, its
// columns named.
namespace SettingsTable {

// One of the widths of the host list's columns, which AppSettings keeps in one array.
struct ColumnWidth
{
    int column;
};

using Field = std::variant<bool AppSettings::*, qint16 AppSettings::*, qint32 AppSettings::*,
                           double AppSettings::*, QString AppSettings::*, ColumnWidth>;

// What a load does right after reading a key.
enum class Then
{
    Nothing,
    ApplyShowLog,
    ApplyRefreshTime,
    ApplyWindowState,
    ApplyWindowSize,
    ApplyWindowPosition, // and no host stays selected
    ApplyColumnWidths,
    LoadLanguage,
};

// Where the default comes from when the key is missing.
enum class Fallback
{
    Table,
    CentredOnScreen, // the window just sized, centred on the screen
};

enum class Saved
{
    Always,
    WhileWindowNormal, // a minimised or maximised window keeps the last normal geometry
    Never,
};

// The fields keep their order: a row may still be written positionally.
struct Setting
{
    const char* key;
    Field field;
    double defaultNumber = 0;     // of a flag or a number
    const char* defaultText = ""; // of a text
    int loadStep = 0;             // the load's step counter while it reads the key
    const char* saveStep = "";    // the save's step counter while it writes the key
    Saved saved = Saved::Always;
    Then then = Then::Nothing;
    Fallback fallback = Fallback::Table;
    // A whole number outside is replaced by the default, with a warning.
    qint32 lowest = std::numeric_limits<qint32>::min();
    qint32 highest = std::numeric_limits<qint32>::max();
};

using A = AppSettings;
using enum Saved;
using enum Then;
using enum Fallback;
// For rows that name the upper end of a range.
inline constexpr qint32 Max = std::numeric_limits<qint32>::max();

// clang-format off
inline constexpr auto Settings = std::to_array<Setting>({
    {.key = "FirstStart", .field = &A::firstStart, .defaultNumber = 1, .loadStep = 0, .saved = Never},
    {.key = "StandartHostsFile", .field = &A::standardHostsFile, .loadStep = 0},
    {.key = "CheckForUpdate", .field = &A::checkForUpdate, .defaultNumber = 1, .loadStep = 0,
     .saveStep = "2"},
    {.key = "UpdateAddress", .field = &A::updateAddress, .loadStep = 0, .saved = Never},
    {.key = "Ping_TimeOut", .field = &A::pingTimeout, .defaultNumber = 100, .loadStep = 0, .saveStep = "1",
     .lowest = 1},
    {.key = "ZUVO_TimeOut", .field = &A::zuvoTimeout, .defaultNumber = 60, .loadStep = 0, .saveStep = "1"},
    {.key = "ShowLog", .field = &A::showLog, .loadStep = 1, .saveStep = "1", .then = ApplyShowLog},
    {.key = "RefreshTime", .field = &A::refreshTime, .defaultNumber = 5000, .loadStep = 1, .saveStep = "1",
     .then = ApplyRefreshTime},
    {.key = "WindowState", .field = &A::windowState, .loadStep = 1, .saveStep = "3",
     .then = ApplyWindowState},
    {.key = "DoNotUnloadForms", .field = &A::doNotUnloadForms, .loadStep = 1, .saved = Never},
    {.key = "WindowPos_Height", .field = &A::windowHeight, .defaultNumber = 8000, .loadStep = 2,
     .saveStep = "3", .saved = WhileWindowNormal},
    {.key = "WindowPos_Width", .field = &A::windowWidth, .defaultNumber = 12000, .loadStep = 2,
     .saveStep = "3", .saved = WhileWindowNormal, .then = ApplyWindowSize},
    {.key = "WindowPos_Left", .field = &A::windowLeft, .defaultNumber = 1680, .loadStep = 2, .saveStep = "3",
     .saved = WhileWindowNormal, .fallback = CentredOnScreen},
    {.key = "WindowPos_Top", .field = &A::windowTop, .defaultNumber = 1760, .loadStep = 2, .saveStep = "3",
     .saved = WhileWindowNormal, .then = ApplyWindowPosition, .fallback = CentredOnScreen},
    {.key = "MinimizeToTray", .field = &A::minimizeToTray, .defaultNumber = 1, .loadStep = 2,
     .saveStep = "3"},
    {.key = "ListType", .field = &A::listType, .loadStep = 3, .saveStep = "4"},
    {.key = "Header1", .field = ColumnWidth{0}, .defaultNumber = 1440, .loadStep = 3, .saveStep = "4"},
    {.key = "Header2", .field = ColumnWidth{1}, .defaultNumber = 1440, .loadStep = 3, .saveStep = "4"},
    {.key = "Header3", .field = ColumnWidth{2}, .defaultNumber = 1600, .loadStep = 3, .saveStep = "4"},
    {.key = "Header4", .field = ColumnWidth{3}, .defaultNumber = 2600, .loadStep = 3, .saveStep = "4"},
    {.key = "Header5", .field = ColumnWidth{4}, .defaultNumber = 1600, .loadStep = 3, .saveStep = "4"},
    {.key = "Header6", .field = ColumnWidth{5}, .defaultNumber = 1600, .loadStep = 3, .saveStep = "4",
     .then = ApplyColumnWidths},
    {.key = "HostListSortColumn", .field = &A::hostListSortColumn, .loadStep = 3, .saveStep = "4",
     .lowest = 0, .highest = 31},
    {.key = "HostListSortDescending", .field = &A::hostListSortDescending, .loadStep = 3, .saveStep = "4"},
    {.key = "HostListHiddenColumns", .field = &A::hostListHiddenColumns, .loadStep = 3, .saveStep = "4"},
    {.key = "UseGroupView", .field = &A::useGroupView, .loadStep = 3, .saveStep = "4"},
    {.key = "ShowConnectionType", .field = &A::showConnectionType, .defaultNumber = 1, .loadStep = 3,
     .saveStep = "4"},
    {.key = "ShowOnlineState", .field = &A::showOnlineState, .defaultNumber = 1, .loadStep = 3,
     .saveStep = "4"},
    {.key = "ShowActiveTimer", .field = &A::showActiveTimer, .defaultNumber = 1, .loadStep = 3,
     .saveStep = "4"},
    {.key = "OneIconPerHost", .field = &A::oneIconPerHost, .loadStep = 3, .saveStep = "4"},
    {.key = "AutoArrangeIcons", .field = &A::autoArrangeIcons, .defaultNumber = 1, .loadStep = 3,
     .saveStep = "4"},
    {.key = "ShowTooltipsInListview", .field = &A::showTooltipsInListView, .defaultNumber = 1, .loadStep = 3,
     .saveStep = "4"},
    {.key = "UseMutiThreading", .field = &A::useMultiThreading, .defaultNumber = 1, .loadStep = 4,
     .saveStep = "1"},
    {.key = "ThreadPriority", .field = &A::threadPriority, .defaultNumber = 2, .loadStep = 4,
     .saveStep = "1"},
    {.key = "DisableInstanceCheck", .field = &A::disableInstanceCheck, .loadStep = 4, .saveStep = "1"},
    {.key = "DisableSplashscreen", .field = &A::disableSplashScreen, .loadStep = 4, .saveStep = "1"},
    {.key = "Language", .field = &A::language, .defaultText = "English.lng", .loadStep = 5, .saveStep = "5",
     .then = LoadLanguage},
    {.key = "HelpFile", .field = &A::helpFile, .defaultText = "NONE", .loadStep = 5, .saved = Never},
    {.key = "EvtAfterWake", .field = &A::eventAfterWake, .loadStep = 6, .saveStep = "6"},
    {.key = "EvtBeforeWake", .field = &A::eventBeforeWake, .loadStep = 6, .saveStep = "6"},
    {.key = "EvtStateChange", .field = &A::eventOnStateChange, .loadStep = 6, .saveStep = "6"},
    {.key = "bEvtAfterWake", .field = &A::runEventAfterWake, .loadStep = 6, .saveStep = "6"},
    {.key = "bEvtBeforeWake", .field = &A::runEventBeforeWake, .loadStep = 6, .saveStep = "6"},
    {.key = "bEvtStateChange", .field = &A::runEventOnStateChange, .loadStep = 6, .saveStep = "6"},
    {.key = "DisplayStateChangedNotification", .field = &A::displayStateChangedNotification,
     .defaultNumber = 1, .loadStep = 6, .saveStep = "6"},
    {.key = "ShutdownPln", .field = &A::shutdownPlugin, .loadStep = 7, .saveStep = "7"},
    {.key = "ZuvoDestinationPort", .field = &A::zuvoDestinationPort, .defaultNumber = 9, .loadStep = 8,
     .saveStep = "7", .lowest = 1, .highest = 65535},
    {.key = "BindToAddress", .field = &A::bindToAddress, .loadStep = 8, .saveStep = "7"},
    {.key = "FollowHostsByMac", .field = &A::followHostsByMac, .defaultNumber = 1, .loadStep = 8,
     .saveStep = "7"},
    {.key = "WakeExtraDestinations", .field = &A::wakeExtraDestinations, .loadStep = 8, .saveStep = "7"},
    {.key = "WakeOnDemand", .field = &A::wakeOnDemand, .loadStep = 8, .saveStep = "7"},
    {.key = "WakeOnDemandIgnore", .field = &A::wakeOnDemandIgnore, .loadStep = 8, .saveStep = "7"},
    {.key = "WakeOnDemandProxy", .field = &A::wakeOnDemandProxy, .loadStep = 8, .saveStep = "7"},
    {.key = "Sites", .field = &A::sites, .loadStep = 8, .saveStep = "7"},
    {.key = "SitesBroker", .field = &A::sitesBroker, .loadStep = 8, .saveStep = "7"},
    {.key = "SitesBrokerUser", .field = &A::sitesBrokerUser, .loadStep = 8, .saveStep = "7"},
    {.key = "SitesBrokerCaFile", .field = &A::sitesBrokerCaFile, .loadStep = 8, .saveStep = "7"},
    {.key = "SitesPasswordFile", .field = &A::sitesPasswordFile, .loadStep = 8, .saveStep = "7"},
    {.key = "WebhookUrls", .field = &A::webhookUrls, .loadStep = 8, .saveStep = "7"},
    {.key = "WebAccess", .field = &A::webAccess, .loadStep = 9, .saveStep = "8"},
    {.key = "WebAccessAddress", .field = &A::webAccessAddress, .defaultText = "127.0.0.1", .loadStep = 9,
     .saveStep = "8"},
    {.key = "WebAccessPort", .field = &A::webAccessPort, .defaultNumber = 8787, .loadStep = 9, .saveStep = "8",
     .lowest = 1, .highest = 65535},
    {.key = "WebAccessCertificate", .field = &A::webAccessCertificate, .loadStep = 9, .saveStep = "8"},
    {.key = "WebAccessKey", .field = &A::webAccessKey, .loadStep = 9, .saveStep = "8"},
    {.key = "HomeAssistantDiscovery", .field = &A::homeAssistantDiscovery, .loadStep = 8, .saveStep = "7"},
    {.key = "HistoryFile", .field = &A::historyFile, .loadStep = 8, .saveStep = "7"},
    {.key = "HistoryRetentionDays", .field = &A::historyRetentionDays, .defaultNumber = 400, .loadStep = 8,
     .saveStep = "7", .lowest = 1, .highest = 36500},
});
// clang-format on

} // namespace SettingsTable
