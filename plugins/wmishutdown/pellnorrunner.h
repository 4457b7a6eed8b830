#pragma once

#include "shutdownplan.h"

// The file name of pellnor on this platform.
QString pellnorFileName();

// The first folder of `folders` (each ending in a separator) that holds an executable pellnor, as
// its full path; empty when none does.
QString findPellnor(const QStringList& folders);

struct PellnorResult
{
    bool succeeded = false;
    QString failure; // why not, with pellnor's own result line when it gave one
    // Succeeded, but the host closed the connection before it answered, as a forced shutdown may.
    bool unanswered = false;
};

// Runs pellnor and waits for it while the event loop keeps running (the window stays responsive),
// at most the invocation's time-out plus `graceMs`. Succeeded when pellnor ended with 0, or with
// 64: the whole request was sent and the host dropped the connection, which a shutdown does.
PellnorResult runPellnor(const QString& program, const PellnorInvocation& invocation, int graceMs);
