#pragma once

#include <QString>

// The settings a wake reads, taken fresh for every wake so that a change in
// the options takes effect at once.
struct WakeSettings
{
    qint32 destinationPort = 9;
    QString beforeWakeCommand;
    bool runBeforeWakeCommand = false;
    QString afterWakeCommand;
    bool runAfterWakeCommand = false;
    // Also the limited broadcast and the host's last known address, on ports 7 and 9.
    bool extraDestinations = false;
};
