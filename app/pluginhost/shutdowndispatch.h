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
// Every way (selected hosts, group menu, command line) ends in shutdownHost;
// only an answer of exactly "ok" makes a host Shutting down.
class ShutdownDispatch
{
public:
    // Told when a host's state was changed here, to show its new icon.
    using HostChanged = std::function<void(qint32 hostIndex)>;

    ShutdownDispatch(Services& services, HostInventory& inventory, const AppSettings& settings,
                     PluginHost& plugins);

    void setHostChangedHook(HostChanged hook) { m_hostChanged = std::move(hook); }

    // The shutdown command of a plug-in: the ProgID's text before its first "." + ".Shutdown".
    static QString shutdownCommandName(const QString& progId);
    // The shutdown plug-ins that are loaded (WMI, Windows, SSH): what the options offer for `ShutdownPln`.
    QStringList installedShutdownPlugins() const;

    // True when the plug-in answered "ok"; otherwise a warning box unless quiet.
    bool shutdownHost(qint32 hostIndex, bool quiet);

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
    void powerSelectedHosts(const QList<qint32>& selectedHosts, PowerAction action, bool quiet);
    // The hosts of the selected list items, in list order (the Shut down command).
    void shutdownSelectedHosts(const QList<qint32>& selectedHosts, bool quiet);
    // Members of the group (its name found in a host's groups, any case); the number shut down.
    qint32 shutDownGroup(qint32 group);
    qint32 shutdownGroupByName(const QString& name, bool ignoreCase);
    // The group list's "Shut down" on its selected entries ("All" or group names).
    void shutDownSelectedGroups(const QStringList& selectedEntries);

private:
    // Runs `command` of the chosen plug-in for the host; "ok" makes it Shutting down (it goes away).
    // The warning is text `failureTextId` of the language file, else `failureText`.
    bool actOnHost(qint32 hostIndex, const QString& command, std::optional<TextId> failureTextId,
                   const QString& failureText, bool quiet);

    Services& m_services;
    HostInventory& m_inventory;
    const AppSettings& m_settings;
    PluginHost& m_plugins;
    HostChanged m_hostChanged;
};
