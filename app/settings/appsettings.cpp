/*
 * Builds the defaults from the settings table; fields without an entry keep their in-class values.
 */
#include "settings/appsettings.h"

#include "settings/settingsfield.h"
#include "settings/settingstable.h"

AppSettings AppSettings::defaults()
{
    AppSettings s;
    for (const SettingsTable::Setting& setting : SettingsTable::Settings)
        SettingsTable::setDefault(s, setting);
    return s;
}
