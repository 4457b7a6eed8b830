/*
 * Holds the table of shutdown options and looks up the flags that belong to an option.
 */
#include "actions.h"

#include <array>

namespace {
using namespace Qt::Literals::StringLiterals;

// Each forced action has the flags of its plain one plus 4, so reboot is 2 and force reboot 6.
constexpr std::array<ShutdownAction, 8> Table{{
    {"-l"_L1, "logout"_L1, 0},
    {"-lf"_L1, "force logout"_L1, 4},
    {"-s"_L1, "shutdown"_L1, 1},
    {"-sf"_L1, "force shutdown"_L1, 5},
    {"-r"_L1, "reboot"_L1, 2},
    {"-rf"_L1, "force reboot"_L1, 6},
    {"-p"_L1, "power off"_L1, 8},
    {"-pf"_L1, "force power off"_L1, 12},
}};
} // namespace

std::span<const ShutdownAction> shutdownActions()
{
    // The table has static storage, so the returned span stays valid.
    return Table;
}

std::optional<int> flagsForAction(const QString& option)
{
    for (const ShutdownAction& action : Table) {
        if (option == action.option)
            return action.flags;
    }
    return std::nullopt;
}
