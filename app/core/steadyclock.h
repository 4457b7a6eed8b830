#pragma once

#include <QtGlobal>

#include <chrono>

// Milliseconds on the system's monotonic clock: for waits that must last a time, whatever the wall
// clock or the length of the passes does meanwhile.
inline qint64 steadyClockMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
