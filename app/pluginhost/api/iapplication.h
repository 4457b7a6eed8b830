/*
 * The calls the plug-in framework makes into the program. PluginFramework reports a plug-in once
 * it has started and a command as soon as it is registered; when it stops, a plug-in's commands
 * are reported gone before the plug-in itself.
 */
#pragma once

#include <QString>
#include <QVariant>
#include <QtPlugin>

// The program's side of the framework: what it answers when the framework
// reports or asks something.
class IApplication
{
public:
    virtual ~IApplication() = default;

    virtual bool fAddPluginMenu(qint32 commandId, const QString& caption) = 0;
    virtual bool fRemovePluginMenu(qint32 commandId) = 0;
    // commandId is the number fRunCommand takes, good until the framework stops. A command
    // registered during fInitialize arrives before its plug-in's fPluginLoaded.
    virtual QVariant fCommandAdded(const QString& commandName, qint32 commandId, qint32 pluginId) = 0;
    virtual QVariant fCommandRemoved(const QString& commandName, qint32 commandId, qint32 pluginId) = 0;
    virtual QVariant fPluginLoaded(const QString& pluginName, qint32 pluginId) = 0;
    virtual QVariant fPluginUnloaded(const QString& pluginName, qint32 pluginId) = 0;
    virtual bool fExecuteCommand(qint32 command, const QVariant& parameters, QVariant& reply) = 0;
    virtual bool fQuerryCommand(const QString& command) = 0;
    virtual QString fQuerryVersion(bool extended) = 0;
    virtual bool fGetPluginDirectory(QString& directory) = 0;
    virtual bool fGetAppDirectory(QString& directory) = 0;
};

#define IApplication_iid "org.tessvan.Quorvel.IApplication/1.0"
Q_DECLARE_INTERFACE(IApplication, IApplication_iid)
