#pragma once

#include <QString>

#include <optional>
#include <span>

// One shutdown action of the command line and the Flags value Win32Shutdown takes for it.
struct ShutdownAction
{
    QLatin1StringView option;
    QLatin1StringView usageText;
    int flags;
};

// In the order the usage text lists them.
std::span<const ShutdownAction> shutdownActions();

// Exact, case-sensitive match of the whole option; no value for anything else.
std::optional<int> flagsForAction(const QString& option);
