#pragma once

#include <QString>

#include <array>

// The in-memory copy of every setting, one field per key. A freshly built
// object holds zero values; defaults() gives the built-in defaults.
struct AppSettings
{
    bool FirstStart = false;
    QString StandartHostsFile;
    bool CheckForUpdate = false;
    // Where the update check finds the version file instead of its built-in address (https only).
    // Read but never written: it is set by hand, for a mirror or a test server.
    QString UpdateAddress;
    qint32 Ping_TimeOut = 0;
    qint32 ZUVO_TimeOut = 0;
    bool ShowLog = false;
    qint32 RefreshTime = 0;
    qint16 WindowState = 0;
    bool DoNotUnloadForms = false;
    // Window geometry and column widths are kept in twips (15 per pixel at 96 dpi).
    double WindowPos_Height = 0;
    double WindowPos_Width = 0;
    double WindowPos_Left = 0;
    double WindowPos_Top = 0;
    bool MinimizeToTray = false;
    qint16 ListType = 0;
    std::array<double, 6> Header{};
    bool UseGroupView = false;
    bool ShowConnectionType = false;
    bool ShowOnlineState = false;
    bool ShowActiveTimer = false;
    bool OneIconPerHost = false;
    bool AutoArrangeIcons = false;
    bool ShowTooltipsInListview = false;
    bool UseMutiThreading = false;
    qint16 ThreadPriority = 0;
    bool DisableInstanceCheck = false;
    bool DisableSplashscreen = false;
    QString Language;
    QString HelpFile;
    QString EvtAfterWake;
    QString EvtBeforeWake;
    QString EvtStateChange;
    bool bEvtAfterWake = false;
    bool bEvtBeforeWake = false;
    bool bEvtStateChange = false;
    bool DisplayStateChangedNotification = false;
    QString ShutdownPln;
    qint32 ZuvoDestinationPort = 0;
    QString BindToAddress;

    // The built-in defaults (window position centred on a 1024 x 768 screen).
    static AppSettings defaults();
};

constexpr double TwipsPerPixel = 15.0;
