#pragma once

#include "shell/commandline.h"

#include <QString>

#include <functional>

struct Session;

// The actions the command line asks for before the window appears: wake
// hosts and groups, shut hosts and groups down, each with its hosts file.
class CommandLineActions
{
public:
    explicit CommandLineActions(Session& session);

    // Whether the command line asks for any of the actions below.
    static bool requested(const CommandLine& commandLine);
    // "/Wake ", "/WakeGroup", "/Shutdown ", "/ShutdownGroup", "/Reboot", "/Suspend", "/Restart", in this
    // order.
    void run();
    // "/Wait" of a "/Close" run: waits for the hosts the actions woke; a host that did not come up
    // in time makes the exit code 1.
    void waitForWokenHosts();
    // The standard hosts file was loaded by an action and is still the current one.
    bool standardFileLoaded() const;

private:
    // A wake or shutdown of named hosts (every host when none is named), with its texts.
    struct HostAction
    {
        CommandLine::Switch namesSwitch;
        CommandLine::Switch fileSwitch;
        QString missingFileText;
        QString notFoundText; // "%1" is the name
        std::function<bool(qint32 hostIndex)> act;
    };
    struct GroupResult
    {
        qint32 count = 0;
        bool allReached = true;
    };
    // A wake or shutdown of named groups, with its texts.
    struct GroupAction
    {
        CommandLine::Switch groupsSwitch;
        CommandLine::Switch fileSwitch;
        QString missingFileText;
        QString noGroupsText;
        QString doneText; // followed by the group's name and its host count
        std::function<GroupResult(const QString& group)> act;
    };

    void actOnHosts(const HostAction& action);
    void actOnGroups(const GroupAction& action);
    // True when the hosts file names the group; logs it when not.
    bool groupExists(const QString& name) const;
    // The hosts file named by `fileSwitch`, else the standard file; logs `missingText` when neither is set.
    void loadActionFile(CommandLine::Switch fileSwitch, const QString& missingText);
    // /Restart of one host: shut down, offline, woken, online, each step logged; false when one failed.
    bool restartHost(qint32 index);
    // Host indexes for the names of a list, in order; unknown names are logged with `notFoundText`.
    QList<qint32> hostsByName(const QString& list, const QString& notFoundText);

    Session& m_session;
    bool m_standardFileLoaded = false;
};
