/*
 * Finds changed options by comparing the live settings, held by reference, with a private copy,
 * one row of the settings table at a time.
 */
#include "settings/settingsnotifier.h"

#include "settings/settingsfield.h"
#include "settings/settingstable.h"

SettingsNotifier::SettingsNotifier(const AppSettings& settings, QObject* parent)
    : QObject(parent), m_settings(settings), m_announced(settings)
{}

QStringList SettingsNotifier::changedKeys(const AppSettings& before, const AppSettings& after)
{
    QStringList keys;
    for (const SettingsTable::Setting& setting : SettingsTable::Settings) {
        if (!SettingsTable::sameField(before, after, setting.field))
            keys.append(QLatin1String(setting.key));
    }
    return keys;
}

QStringList SettingsNotifier::announceChanges()
{
    const QStringList keys = changedKeys(m_announced, m_settings);
    if (keys.isEmpty())
        return keys;
    // The copy is updated before the signal, so a slot that calls announceChanges() again finds no
    // difference and does not signal the same keys endlessly.
    m_announced = m_settings;
    emit changed(keys);
    return keys;
}
