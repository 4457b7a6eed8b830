#pragma once

#include "shell/commandline.h"

#include <QString>

struct Session;

// The actions the command line asks for before the window appears: wake
// hosts and groups, shut hosts and groups down, each with its hosts file.
class CommandLineActions
{
public:
    explicit CommandLineActions(Session& session);

    // "/Wake ", "/WakeGroup", "/Shutdown ", "/ShutdownGroup", in this order.
    void run();
    // The standard hosts file was loaded by an action and is still the current one.
    bool standardFileLoaded() const;

private:
    void wakeHosts();
    void wakeGroups();
    void shutdownHosts();
    void shutdownGroups();
    // The hosts file named by `fileSwitch`, else the standard file; logs `missingText` when neither is set.
    // True when the hosts file names the group; logs it when not.
    bool groupExists(const QString& name) const;
    qint32 groupSize(const QString& name) const;
    void loadActionFile(CommandLine::Switch fileSwitch, const QString& missingText);
    // Host indexes for the names of a list, in order; unknown names are logged with `notFoundText`.
    QList<qint32> hostsByName(const QString& list, const QString& notFoundText);

    Session& m_session;
    bool m_standardFileLoaded = false;
};
