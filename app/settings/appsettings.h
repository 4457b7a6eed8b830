#pragma once

#include <QString>

#include <array>

// The in-memory copy of every setting, one field per key. A freshly built
// object holds zero values; defaults() gives the built-in defaults.
struct AppSettings
{
    bool firstStart = false;
    QString standardHostsFile;
    bool checkForUpdate = false;
    // Where the update check finds the version file instead of its built-in address (https only).
    // Read but never written: it is set by hand, for a mirror or a test server.
    QString updateAddress;
    qint32 pingTimeout = 0;
    qint32 zuvoTimeout = 0;
    bool showLog = false;
    qint32 refreshTime = 0;
    qint16 windowState = 0;
    bool doNotUnloadForms = false;
    // Window geometry and column widths are kept in twips (15 per pixel at 96 dpi).
    double windowHeight = 0;
    double windowWidth = 0;
    double windowLeft = 0;
    double windowTop = 0;
    bool minimizeToTray = false;
    qint16 listType = 0;
    std::array<double, 6> header{};
    // The host list's sort (a column number, and its direction) and the columns its details view
    // hides ("1,4"), kept across starts.
    qint16 hostListSortColumn = 0;
    bool hostListSortDescending = false;
    QString hostListHiddenColumns;
    bool useGroupView = false;
    bool showConnectionType = false;
    bool showOnlineState = false;
    bool showActiveTimer = false;
    bool oneIconPerHost = false;
    bool autoArrangeIcons = false;
    bool showTooltipsInListView = false;
    bool useMultiThreading = false;
    qint16 threadPriority = 0;
    bool disableInstanceCheck = false;
    bool disableSplashScreen = false;
    QString language;
    QString helpFile;
    QString eventAfterWake;
    QString eventBeforeWake;
    QString eventOnStateChange;
    bool runEventAfterWake = false;
    bool runEventBeforeWake = false;
    bool runEventOnStateChange = false;
    bool displayStateChangedNotification = false;
    QString shutdownPlugin;
    qint32 zuvoDestinationPort = 0;
    QString bindToAddress;
    // A host whose MAC the neighbour table confirms at another address of its subnet moves there.
    bool followHostsByMac = true;
    // Watch ARP requests and wake the wake-on-demand hosts that someone asks for; never for the
    // route's gateways or the addresses of WakeOnDemandIgnore (comma-separated).
    bool wakeOnDemand = false;
    QString wakeOnDemandIgnore;
    // Also answer ARP for the sleeping wake-on-demand hosts and take the client's SYN as the demand.
    bool wakeOnDemandProxy = false;
    // Each wake also goes to 255.255.255.255 and to the host's last known address, on ports 7 and 9.
    bool wakeExtraDestinations = false;
    // Sites: subnets reached through a relay ("10.2.0.0/24=branch; ..."), and the broker between them.
    QString sites;
    QString sitesBroker;
    QString sitesBrokerUser;
    QString sitesBrokerCaFile;
    // For runs without a desktop secret store: the broker password in a file only its owner may read.
    QString sitesPasswordFile;
    // The web page and API inside the window (Options, Web access).
    bool webAccess = false;
    QString webAccessAddress;
    qint32 webAccessPort = 0;
    QString webAccessCertificate; // empty: the self-signed pair of the config folder
    QString webAccessKey;
    // Receivers of the webhooks, separated by blanks (https, or http to loopback).
    QString webhookUrls;
    // Home Assistant's MQTT discovery of the hosts, on the broker of the sites.
    bool homeAssistantDiscovery = false;
    // The history of the hosts' states and wakes: its file (empty: the data folder's
    // history.sqlite) and how many days it keeps.
    QString historyFile;
    qint32 historyRetentionDays = 0;

    // The built-in defaults (window position centred on a 1024 x 768 screen).
    static AppSettings defaults();
};

constexpr double TwipsPerPixel = 15.0;
