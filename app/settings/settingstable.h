#pragma once

#include "settings/appsettings.h"

#include <array>
#include <limits>
#include <variant>

// Every key of the "Settings" section in one table: the field of AppSettings
// it fills, its default, the step of the load and of the save it belongs to,
// and the range a number must keep. Loading, saving and the defaults all walk
// this table in its order (the load order), so a new setting is one line.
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

struct Setting
{
    const char* key;
    Field field;
    double number;    // default of a flag or a number
    const char* text; // default of a text
    int loadStep;
    const char* saveStep;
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
inline constexpr qint32 Max = std::numeric_limits<qint32>::max();

// clang-format off
inline constexpr auto Settings = std::to_array<Setting>({
    // key                     field                            number  text   load save
    {"FirstStart",             &A::firstStart,                    1,    "",     0, "",  Never},
    {"StandartHostsFile",      &A::standardHostsFile,             0,    "",     0, ""},
    {"CheckForUpdate",         &A::checkForUpdate,                1,    "",     0, "2"},
    {"UpdateAddress",          &A::updateAddress,                 0,    "",     0, "",  Never},
    {"Ping_TimeOut",           &A::pingTimeout,                100,    "",     0, "1", Always, Nothing, Table, 1, Max},
    {"ZUVO_TimeOut",           &A::zuvoTimeout,                 60,    "",     0, "1"},
    {"ShowLog",                &A::showLog,                       0,    "",     1, "1", Always, ApplyShowLog},
    {"RefreshTime",            &A::refreshTime,                5000,    "",     1, "1", Always, ApplyRefreshTime},
    {"WindowState",            &A::windowState,                   0,    "",     1, "3", Always, ApplyWindowState},
    {"DoNotUnloadForms",       &A::doNotUnloadForms,              0,    "",     1, "",  Never},
    {"WindowPos_Height",       &A::windowHeight,           8000,    "",     2, "3", WhileWindowNormal},
    {"WindowPos_Width",        &A::windowWidth,           12000,    "",     2, "3", WhileWindowNormal, ApplyWindowSize},
    {"WindowPos_Left",         &A::windowLeft,             1680,    "",     2, "3", WhileWindowNormal, Nothing, CentredOnScreen},
    {"WindowPos_Top",          &A::windowTop,              1760,    "",     2, "3", WhileWindowNormal, ApplyWindowPosition, CentredOnScreen},
    {"MinimizeToTray",         &A::minimizeToTray,                1,    "",     2, "3"},
    {"ListType",               &A::listType,                      0,    "",     3, "4"},
    {"Header1",                ColumnWidth{0},                 1440,    "",     3, "4"},
    {"Header2",                ColumnWidth{1},                 1440,    "",     3, "4"},
    {"Header3",                ColumnWidth{2},                 1600,    "",     3, "4"},
    {"Header4",                ColumnWidth{3},                 2600,    "",     3, "4"},
    {"Header5",                ColumnWidth{4},                 1600,    "",     3, "4"},
    {"Header6",                ColumnWidth{5},                 1600,    "",     3, "4", Always, ApplyColumnWidths},
    {"UseGroupView",           &A::useGroupView,                  0,    "",     3, "4"},
    {"ShowConnectionType",     &A::showConnectionType,            1,    "",     3, "4"},
    {"ShowOnlineState",        &A::showOnlineState,               1,    "",     3, "4"},
    {"ShowActiveTimer",        &A::showActiveTimer,               1,    "",     3, "4"},
    {"OneIconPerHost",         &A::oneIconPerHost,                0,    "",     3, "4"},
    {"AutoArrangeIcons",       &A::autoArrangeIcons,              1,    "",     3, "4"},
    {"ShowTooltipsInListview", &A::showTooltipsInListView,        1,    "",     3, "4"},
    {"UseMutiThreading",       &A::useMultiThreading,              1,    "",     4, "1"},
    {"ThreadPriority",         &A::threadPriority,                2,    "",     4, "1"},
    {"DisableInstanceCheck",   &A::disableInstanceCheck,          0,    "",     4, "1"},
    {"DisableSplashscreen",    &A::disableSplashScreen,           0,    "",     4, "1"},
    {"Language",               &A::language,                      0,    "English.lng", 5, "5", Always, LoadLanguage},
    {"HelpFile",               &A::helpFile,                      0,    "NONE", 5, "",  Never},
    {"EvtAfterWake",           &A::eventAfterWake,                  0,    "",     6, "6"},
    {"EvtBeforeWake",          &A::eventBeforeWake,                 0,    "",     6, "6"},
    {"EvtStateChange",         &A::eventOnStateChange,                0,    "",     6, "6"},
    {"bEvtAfterWake",          &A::runEventAfterWake,                 0,    "",     6, "6"},
    {"bEvtBeforeWake",         &A::runEventBeforeWake,                0,    "",     6, "6"},
    {"bEvtStateChange",        &A::runEventOnStateChange,               0,    "",     6, "6"},
    {"DisplayStateChangedNotification", &A::displayStateChangedNotification, 1, "", 6, "6"},
    {"ShutdownPln",            &A::shutdownPlugin,                   0,    "",     7, "7"},
    {"ZuvoDestinationPort",    &A::zuvoDestinationPort,           9,    "",     8, "7", Always, Nothing, Table, 1, 65535},
    {"BindToAddress",          &A::bindToAddress,                 0,    "",     8, "7"},
});
// clang-format on

} // namespace SettingsTable
