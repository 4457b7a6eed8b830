/*
 * Fills a zero-valued settings object by walking the settings table, one default per entry.
 */
#include "persist/appsettings.h"

#include "persist/settingsfield.h"
#include "persist/settingstable.h"

AppSettings AppSettings::defaults()
{
    AppSettings s;
    for (const SettingsTable::Setting& setting : SettingsTable::Settings)
        SettingsTable::setDefault(s, setting);
    return s;
}
