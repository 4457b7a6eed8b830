#pragma once

#include "lan/lansandbox.h"

#include <cstdio>

// Every benchmark program calls this first thing in main(): it moves the process into network and
// mount namespaces of its own (LanSandbox), so that nothing it probes, scans or wakes can leave the
// machine, whatever addresses its hosts have. Outside (not root) the program refuses to run and
// ends with RefusedExitCode.
constexpr int RefusedExitCode = LanSandbox::SkippedExitCode;

inline bool enterBenchSandbox(const char* name)
{
    if (LanSandbox::enter())
        return true;
    std::fprintf(stderr, "%s refuses to run outside a network namespace of its own: %s\n", name,
                 qPrintable(LanSandbox::reason()));
    return false;
}
