#pragma once

#include "ui/hostsfilewindow/hostsfolder.h"

#include <QString>

#include <functional>

class HostsFile;
class ListSeam;
struct Services;

// The File menu's hosts-file commands: new, open (the hosts-file window) and import.
class HostsFileCommands
{
public:
    // Shows the hosts-file window; the chosen file's full path, empty when cancelled.
    using Chooser = std::function<QString()>;

    HostsFileCommands(Services& services, HostsFile& hostsFile, HostsFolder folder);

    // The host and group lists rebuilt after a command; none without a window.
    void setListSeam(ListSeam* lists) { m_lists = lists; }
    const HostsFolder& folder() const { return m_folder; }

    // Saves the current file, then lets the user pick another one; a cancelled
    // choice keeps the current file and its tables.
    void chooseNewHostsFile(const Chooser& choose);
    // Merges another file's hosts into the tables (a host with a known MAC address
    // is replaced), saves once and rebuilds the lists. True when a file was imported.
    bool importHostsFile();
    // Creates an empty hosts file (asking first, as the hosts-file window does) and
    // loads it. True when a new file is the current one.
    bool newHostsFile();

private:
    void rebuildLists();

    Services& m_services;
    HostsFile& m_hostsFile;
    HostsFolder m_folder;
    ListSeam* m_lists = nullptr;
};
