#pragma once

#include "programrun.h"

// How a run of ssh ended for a power action.
struct SshOutcome
{
    // The host took the command: the remote shell said it started it (StartedMarker), and ssh
    // ended with 0 or the host went away afterwards.
    bool accepted = false;
    // The connection was dropped after the command started, as a host going down does.
    bool dropped = false;
    // Why the action failed, with ssh's own words.
    QString failure;
};

SshOutcome judgeSshRun(const ProgramRun& run, int limitMs);

// The fingerprint ("SHA256:…", as ssh-keygen -l prints it) of the key on line `lineNumber` (from 1)
// of a known-hosts file; empty when there is none.
QString knownHostsFingerprint(const QString& file, int lineNumber);
