#pragma once

#include <QString>

// What the command line needs of shutting hosts down; the plug-in host
// provides it once shutdown plug-ins can be loaded.
class HostShutdown
{
public:
    virtual ~HostShutdown() = default;

    // False when the host was not shut down.
    virtual bool ShutdownHost(qint32 lIndex, bool bBeQuiet) = 0;
    // The number of hosts of the first matching group that were shut down.
    virtual qint32 ShutdownGroupByName(const QString& sGroup, bool bIgnoreCase) = 0;
};
