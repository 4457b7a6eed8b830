#pragma once

#include "core/hosttable.h"

#include <QString>

#include <functional>

class HostRegistry;
struct HostInventory;
struct Services;

// Loads and saves hosts files; the extension chooses the format (".xml" or ".mp").
class HostsFile
{
public:
    // What a load needs of the rest of the program. Unset hooks are skipped.
    struct Hooks
    {
        // Wait for a running probe pass, remember whether the status timer ran, stop it.
        std::function<void()> pauseStatusCycle;
        // One probe pass on the calling thread, one display pass without notifications,
        // then restart the status timer if it ran before.
        std::function<void()> resumeStatusCycle;
        // Remove every item of the host list view.
        std::function<void()> clearHostListView;
        // The main window's caption, e.g. "Quorvel: hosts.xml".
        std::function<void(const QString&)> setWindowCaption;
    };

    HostsFile(Services& services, HostRegistry& registry, HostInventory& inventory);

    void setHooks(Hooks hooks) { m_hooks = std::move(hooks); }

    bool LoadFile(const QString& sFileName, bool bImport);
    bool SaveHostsList(const QString& sFileName, const HostTable& hosts, const GroupTable& groups);

private:
    Services& m_services;
    HostRegistry& m_registry;
    HostInventory& m_inventory;
    Hooks m_hooks;
};
