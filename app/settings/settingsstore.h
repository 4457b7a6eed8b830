#pragma once

#include "core/externaltools.h"
#include "settings/settingstable.h"

#include <QSet>
#include <QString>

#include <memory>

class Language;
class QSettings;
class QTemporaryDir;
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
    // The file behind the store; empty where the store is no file (the registry).
    static QString storeFileName();

private:
    // False, said once, when the settings file is no regular file (a FIFO, a device, a link to
    // one): the program then works on an empty store of its own for the rest of the run.
    bool storeUsable();
    static void pointStoreAt(const QString& folder);

    // What the load does right after reading a key (apply it to the window, load the language).
    void applyLoaded(SettingsTable::Then then);

    // Whether the run changed a key since the load (the options dialog); such a key is saved
    // even when the load never read it.
    bool changedSinceLoad(const SettingsTable::Setting& setting) const;
    bool toolsChangedSinceLoad() const;

    Services& m_services;
    Targets m_targets;
    // A load that stopped early leaves the later keys at zero for this run; the save then writes
    // the keys that were read or changed since, and keeps the others as stored. A key whose value
    // could not be used is kept as stored too, unless the run changed it.
    bool m_loadComplete = true;
    QSet<QString> m_keysRead;
    QSet<QString> m_badKeys;
    QString m_refusal; // why the settings file is not used
    std::unique_ptr<QTemporaryDir> m_standIn;
    std::unique_ptr<AppSettings> m_loaded; // the values right after the last load
    QList<ExternalTool> m_toolsLoaded;
};
