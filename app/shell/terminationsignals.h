#pragma once

#include <functional>

// Calls `onTerminate` on the calling thread's event loop when the system
// asks the program to end (SIGTERM, SIGINT and SIGHUP on Linux; a console
// close or Ctrl+C on Windows), so that the exit saves as usual instead of the
// process being killed in the middle of its work.
void watchTerminationSignals(std::function<void()> onTerminate);
