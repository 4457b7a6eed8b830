#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class ExternalToolTable;
struct AppSettings;
struct Services;

// What the program options dialog (frmProgramOptions) shows and collects,
// in the units of its controls.
struct ProgramOptionsForm
{
    int pingTimeout = 100;   // ms
    int zuvoTimeout = 120;   // s
    int refreshInterval = 5; // s
    bool useMultiThreading = false;
    int threadPriorityIndex = 2; // entries "-2" … "2"
    bool checkForUpdate = true;
    bool disableInstanceCheck = false;
    QString languageFile; // empty: none selected
    bool disableSplashScreen = false;
    bool showTooltipsInListView = true;
    bool showOnlineState = true;
    bool showActiveTimer = true;
    bool showConnectionType = true;
    bool displayStateChangedNotification = false;
    bool minimizeToTray = true;
    bool runEventOnStateChange = false;
    QString eventOnStateChange;
    bool runEventBeforeWake = false;
    QString eventBeforeWake;
    bool runEventAfterWake = false;
    QString eventAfterWake;
    QString bindAddress;
    QString portText = QStringLiteral("9");
    bool wakeExtraDestinations = false;
    bool followHostsByMac = true;
    // Only a running plug-in framework enables the shutdown page; a disabled page keeps the setting.
    bool shutdownPageEnabled = false;
    QString shutdownPlugin; // the list text
    QStringList tools;      // "name|command"
};

// The rules of the options dialog: slider ranges and conversions, the form
// of the current settings, the tool entries, and OK, which checks everything
// first and only then writes, applies and saves.
class ProgramOptions
{
public:
    struct Range
    {
        int minimum, maximum, smallStep, largeStep, tickInterval;
    };
    static constexpr Range PingTimeoutRange{10, 2000, 10, 200, 100};
    static constexpr Range ZuvoTimeoutRange{30, 480, 1, 10, 30};
    static constexpr Range RefreshIntervalRange{1, 30, 1, 5, 5};

    struct Hooks
    {
        // ProgID to plug-in id, below 0 when no such plug-in is loaded.
        std::function<int(const QString& progId)> pluginId;
        // The settings are written: followers of the options learn what changed (the status cycle's
        // interval).
        std::function<void()> announceChanges;
        // Loads the named language file and translates the main window again.
        std::function<void(const QString& languageFile)> applyLanguage;
        std::function<void()> saveSettings;
        std::function<void()> refreshGroupList;
        // Whether wake packets can leave from a changed "IP address to use"; unset: not checked.
        std::function<bool(const QString& address)> canSendFrom;
    };

    ProgramOptions(Services& services, AppSettings& settings, ExternalToolTable& tools);
    void setHooks(Hooks hooks) { m_hooks = std::move(hooks); }

    // A stored value outside the slider's range shows at the nearer end.
    static int sliderValue(const Range& range, qint64 stored);
    // RefreshTime (ms) to whole seconds, half to even (2500 shows 2), then clamped.
    static int refreshIntervalFromTime(qint64 milliseconds);
    static qint32 refreshTimeFromInterval(int seconds) { return seconds * 1000; }
    // The port box as a port, or 0 when it is no whole number from 1 to 65535.
    static int portFromText(const QString& text);
    // A tool entry splits at "|" into exactly two parts and is not the proposal "Name|Command".
    static bool isToolEntry(const QString& text);

    // The initial values, as shown in the fail-safe start: nothing loaded.
    ProgramOptionsForm initialForm() const;
    ProgramOptionsForm formOfSettings() const;
    QString noneText() const;

    // OK. False, with a message and no setting changed, when the port or the plug-in is bad.
    bool commit(const ProgramOptionsForm& form);

private:
    Services& m_services;
    AppSettings& m_settings;
    ExternalToolTable& m_tools;
    Hooks m_hooks;
};
