#pragma once

#include "shell/hostshutdown.h"

struct HostInventory;
struct Services;

// Shutting down while no shutdown plug-in can be loaded: every request says
// so in the log and shuts nothing down.
class NoShutdownPlugin : public HostShutdown
{
public:
    NoShutdownPlugin(Services& services, const HostInventory& inventory);

    bool ShutdownHost(qint32 lIndex, bool bBeQuiet) override;
    qint32 ShutdownGroupByName(const QString& sGroup, bool bIgnoreCase) override;

private:
    Services& m_services;
    const HostInventory& m_inventory;
};
