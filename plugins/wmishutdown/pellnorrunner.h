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
};

// Runs pellnor and waits for it while the event loop keeps running (the window stays responsive),
// at most the invocation's time-out plus `graceMs`. Succeeded only when pellnor ended with 0.
PellnorResult runPellnor(const QString& program, const PellnorInvocation& invocation, int graceMs);
