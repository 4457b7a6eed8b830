#pragma once

#include "pluginhost/api/iapplication.h"
#include "pluginhost/api/iframeworkcontrol.h"

#include <QStringList>

#include <functional>
#include <memory>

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
    bool fStartPlnFramework();
    // Called once at exit; nothing when the framework is not active.
    void fStopPlnFramework();
    bool fIsPlnFrameworkActive() const;
    bool fIsPluginInstalled(const QString& sPlnName);
    qint32 fGetPluginId(const QString& sPlnName);
    // The boolean of the run, or an invalid QVariant when the command is unknown or failed.
    QVariant fExecutePluginCommand(const QString& sCommand, const QVariant& vParams, QVariant& vResult);
    qint32 fGetPluginCount();
    QString fGetPluginInformation(qint32 lPlnId, bool bExtended);
    QString fGetFrameworkInformation(bool bExtended);
    bool fConfigurePlugin(qint32 lId);
    // The information of every loaded plug-in, ids 0 to count - 1 (the plug-in list).
    QStringList pluginInformationList(bool bExtended);

    // The text answer of a command of one text argument; empty when it failed or is unknown.
    QString runTextCommand(const QString& sCommand, const QString& argument);

    bool fAddPluginMenu(qint32 lCommandId, const QString& sCaption) override;
    bool fRemovePluginMenu(qint32 lCommandId) override;
    QVariant fCommandAdded(const QString& sCommandName, qint32 lCommandId, qint32 lPlnId) override;
    QVariant fCommandRemoved(const QString& sCommandName, qint32 lCommandId, qint32 lPlnId) override;
    QVariant fPluginLoaded(const QString& sPluginName, qint32 lPlnId) override;
    QVariant fPluginUnloaded(const QString& sPluginName, qint32 lPlnId) override;
    bool fExecuteCommand(qint32 lCommand, const QVariant& vParams, QVariant& vResult) override;
    bool fQuerryCommand(const QString& sCommand) override;
    QString fQuerryVersion(bool bExtended) override;
    bool fGetPluginDirectory(QString& sDirectory) override;
    bool fGetAppDirectory(QString& sDirectory) override;

private:
    Services& m_services;
    FrameworkFactory m_makeFramework;
    std::unique_ptr<IFrameworkControl> m_framework;
    bool m_frameworkActive = false;
};
