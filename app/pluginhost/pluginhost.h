#pragma once

#include "pluginhost/api/iapplication.h"
#include "pluginhost/api/iframeworkcontrol.h"

#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <set>

struct Services;

// The program's hold on the plug-in framework: the wrappers the rest of the
// program calls, and the program's answers to the framework. Without a
// running framework every wrapper answers false, 0 or empty.
class PluginHost : public IApplication
{
public:
    using FrameworkFactory = std::function<std::unique_ptr<IFrameworkControl>()>;

    PluginHost(Services& services, FrameworkFactory makeFramework);
    ~PluginHost() override;

    // Makes and starts the framework; the result is also kept as FrameworkActive.
    bool startPluginFramework();
    // Called once at exit; nothing when the framework is not active.
    void stopPluginFramework();
    bool isPluginFrameworkActive() const;
    bool isPluginInstalled(const QString& pluginName);
    qint32 findPluginId(const QString& pluginName);
    // The boolean of the run, or an invalid QVariant when the command is unknown or failed.
    QVariant executePluginCommand(const QString& command, const QVariant& parameters, QVariant& reply);
    qint32 pluginCount();
    QString pluginInformation(qint32 pluginId, bool extended);
    QString frameworkInformation(bool extended);
    bool configurePlugin(qint32 id);
    // The information of every loaded plug-in, ids 0 to count - 1 (the plug-in list).
    QStringList pluginInformationList(bool extended);

    // The text answer of a command of one text argument; empty when it failed or is unknown.
    QString runTextCommand(const QString& command, const QString& argument);

    // A power command for one host: `argument` its name, `details` its record (commandDetails).
    // `done` gets the text answer, empty when it failed or is unknown; from a plug-in that runs
    // it without blocking, later, from the event loop, else (and always with `toItsEnd`) before
    // this returns. `progress` gets the plug-in's words on the way. A command still running
    // when the framework stops is dropped: `done` is not called.
    using CommandProgress = std::function<void(const QString& text)>;
    using CommandDone = std::function<void(const QString& answer)>;
    void startHostCommand(const QString& command, const QString& argument, const QVariantMap& details,
                          bool toItsEnd, CommandProgress progress, CommandDone done);

    bool fAddPluginMenu(qint32 commandId, const QString& caption) override;
    bool fRemovePluginMenu(qint32 commandId) override;
    QVariant fCommandAdded(const QString& commandName, qint32 commandId, qint32 pluginId) override;
    QVariant fCommandRemoved(const QString& commandName, qint32 commandId, qint32 pluginId) override;
    QVariant fPluginLoaded(const QString& pluginName, qint32 pluginId) override;
    QVariant fPluginUnloaded(const QString& pluginName, qint32 pluginId) override;
    bool fExecuteCommand(qint32 command, const QVariant& parameters, QVariant& reply) override;
    bool fQuerryCommand(const QString& command) override;
    QString fQuerryVersion(bool extended) override;
    bool fGetPluginDirectory(QString& directory) override;
    bool fGetAppDirectory(QString& directory) override;

private:
    class PendingReply;

    Services& m_services;
    std::set<PendingReply*> m_pending;
    FrameworkFactory m_makeFramework;
    std::unique_ptr<IFrameworkControl> m_framework;
    bool m_frameworkActive = false;
};
