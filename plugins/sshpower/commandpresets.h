#pragma once

#include <QString>

#include <iterator>

// The commands of the systems the options offer to fill in.
struct CommandPreset
{
    const char* name;
    const char* powerOff;
    const char* reboot;
    const char* suspend;
};

inline constexpr CommandPreset CommandPresets[] = {
    {"Linux (systemd)", "sudo -n systemctl poweroff", "sudo -n systemctl reboot",
     "sudo -n systemctl suspend"},
    {"macOS", "sudo -n shutdown -h now", "sudo -n shutdown -r now", "pmset sleepnow"},
};
inline constexpr int CommandPresetCount = int(std::size(CommandPresets));

// The preset whose three commands these are; CommandPresetCount ("Custom") when none.
inline int matchingCommandPreset(const QString& powerOff, const QString& reboot, const QString& suspend)
{
    for (int index = 0; index < CommandPresetCount; ++index) {
        if (powerOff == QLatin1String(CommandPresets[index].powerOff) &&
            reboot == QLatin1String(CommandPresets[index].reboot) &&
            suspend == QLatin1String(CommandPresets[index].suspend))
            return index;
    }
    return CommandPresetCount;
}
