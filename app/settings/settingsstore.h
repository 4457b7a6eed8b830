#pragma once

#include "core/externaltools.h"
#include "settings/settingstable.h"

#include <QSet>
#include <QString>

#include <memory>

class Language;
class QSettings;
class SettingsNotifier;
class WindowSettings;
struct AppSettings;
struct HostInventory;
struct Services;

// Loads and saves AppSettings in the per-user settings store (organisation
// "Tessvan", application "Quorvel"; an INI file under the config folder on
// Linux, the registry on Windows).
class SettingsStore
{
public:
    struct Targets
    {
        AppSettings& settings;
        WindowSettings& window;
        ExternalToolTable& tools;
        HostInventory& inventory; // SelectedHost is reset on load
        Language& language;       // the language named in the settings is loaded
        // Told after a load and before a save, so that followers of the options learn of a change.
        SettingsNotifier* notifier = nullptr;
    };

    SettingsStore(Services& services, Targets targets);
    ~SettingsStore();

    void loadSettings();
    void saveSettings();
    // The first start is recorded by start-up, not by saveSettings.
    void writeFirstStartDone();
    // Read once before the settings load, to decide about the splash window.
    bool readDisableSplashscreen();

    static std::unique_ptr<QSettings> openStore();

private:
    // What the load does right after reading a key (apply it to the window, load the language).
    void applyLoaded(SettingsTable::Then then);

    // Whether the run changed a key since the load (the options dialog); such a key is saved
    // even when the load never read it.
    bool changedSinceLoad(const SettingsTable::Setting& setting) const;
    bool toolsChangedSinceLoad() const;

    Services& m_services;
    Targets m_targets;
    // A load that stopped at a bad value leaves the later keys at zero for this run;
    // the save then writes the keys that were read or changed since, and keeps the others as stored.
    bool m_loadComplete = true;
    QSet<QString> m_keysRead;
    std::unique_ptr<AppSettings> m_loaded; // the values right after the last load
    QList<ExternalTool> m_toolsLoaded;
};
