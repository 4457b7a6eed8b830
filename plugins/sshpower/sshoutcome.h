#pragma once

#include "programrun.h"

// How a run of ssh ended for a power action.
struct SshOutcome
{
    // The host took the command: ssh ended with 0, or the host went away after the login.
    bool accepted = false;
    // The connection was dropped after the login, as a host going down does.
    bool dropped = false;
    // Why the action failed, with ssh's own words.
    QString failure;
};

SshOutcome judgeSshRun(const ProgramRun& run, int limitMs);
