#pragma once

#include "lang/textid.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class PluginHost;
struct AppSettings;
struct HostInventory;
struct Services;

// Shutting hosts down through the shutdown plug-in chosen in ShutdownPln.
// Every way (selected hosts, group menu, command line, web API) ends in
// actOnHost; only an answer of exactly "ok" makes a host Shutting down, any
// other answer is the plug-in's reason, shown with the failure. The window's
// ways (selected hosts, group menu, the restart cycle) start the plug-in's
// command and go on; the command line and the web API wait for its answer.
class ShutdownDispatch
{
public:
    // Told when a host's state was changed here, to show its new icon.
    using HostChanged = std::function<void(qint32 hostIndex)>;
    // Where a started command is: the plug-in's words on the way, then the end (`finished`).
    using Progress = std::function<void(const QString& hostName, const QString& text, bool finished)>;
    // How a started command ended: true on "ok"; else the reason is the plug-in's words.
    using Finished = std::function<void(bool succeeded, const QString& reason)>;
    // Shows a failure of a started command without waiting for the user (the window's
    // message); unset: the prompts' message.
    using FailureShown = std::function<void(const QString& title, const QString& text)>;

    ShutdownDispatch(Services& services, HostInventory& inventory, const AppSettings& settings,
                     PluginHost& plugins);

    void setHostChangedHook(HostChanged hook) { m_hostChanged = std::move(hook); }
    void setProgressHook(Progress hook) { m_progress = std::move(hook); }
    void setFailureHook(FailureShown hook) { m_failureShown = std::move(hook); }

    // The shutdown command of a plug-in: the ProgID's text before its first "." + ".Shutdown".
    static QString shutdownCommandName(const QString& progId);
    // The shutdown plug-ins that are loaded (WMI, Windows, SSH): what the options offer for `ShutdownPln`.
    QStringList installedShutdownPlugins() const;

    // True when the plug-in answered "ok"; otherwise a warning box unless quiet. Waits for the answer.
    bool shutdownHost(qint32 hostIndex, bool quiet);
    // Like shutdownHost, without waiting: `done` (may be unset) gets the end.
    void startShutdown(qint32 hostIndex, bool quiet, Finished done = {});

    // The actions besides shutting down that some plug-ins answer ("<prefix>.Reboot", "<prefix>.Suspend").
    enum class PowerAction
    {
        Reboot,
        Suspend,
    };
    // True when the chosen plug-in answers them (the SSH power plug-in), so the menus may offer them.
    bool offersRebootAndSuspend() const;
    // Like shutdownHost, with the plug-in's command for `action`.
    bool powerHost(qint32 hostIndex, PowerAction action, bool quiet);
    void startPower(qint32 hostIndex, PowerAction action, bool quiet, Finished done = {});
    void powerSelectedHosts(const QList<qint32>& selectedHosts, PowerAction action, bool quiet);
    // The hosts of the selected list items, in list order (the Shut down command).
    void shutdownSelectedHosts(const QList<qint32>& selectedHosts, bool quiet);
    // Members of the group (its name found in a host's groups, any case); the number shut down.
    qint32 shutDownGroup(qint32 group);
    qint32 shutdownGroupByName(const QString& name, bool ignoreCase);
    // The group list's "Shut down" on its selected entries ("All" or group names).
    void shutDownSelectedGroups(const QStringList& selectedEntries);

private:
    struct Request
    {
        QString command;
        std::optional<TextId> failureTextId;
        QString failureText;
        QString doing; // for the progress: "Shutting down"
    };
    Request shutdownRequest() const;
    std::optional<Request> powerRequest(PowerAction action) const;
    // Runs the request's command of the chosen plug-in for the host; "ok" makes it Shutting down (it
    // goes away). The warning is text `failureTextId` of the language file, else `failureText`.
    // `toItsEnd`: waits for the answer; `done` gets the end either way.
    void actOnHost(qint32 hostIndex, const Request& request, bool quiet, bool toItsEnd, Finished done);
    void finishHost(qint32 hostIndex, const QString& macAddress, const QString& hostName,
                    const Request& request, bool quiet, bool waited, const QString& answer,
                    const Finished& done);

    Services& m_services;
    HostInventory& m_inventory;
    const AppSettings& m_settings;
    PluginHost& m_plugins;
    HostChanged m_hostChanged;
    Progress m_progress;
    FailureShown m_failureShown;
};
