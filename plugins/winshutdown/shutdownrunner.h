#pragma once

#include "shutdowninvocation.h"

// Runs the shutdown program and waits for it, at most `timeoutMs`, while the
// event loop keeps running (the window stays responsive). True when it ran
// and succeeded; otherwise `failure` says why.
bool runShutdownProgram(const ShutdownInvocation& invocation, int timeoutMs, QString& failure);
