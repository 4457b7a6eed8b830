#pragma once

#include "pluginhost/api/iframework.h"
#include "pluginhost/api/iframeworkcontrol.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class IPlugin;
class IPluginDialogs;
class QJsonObject;
class LogWriter;
class QFileInfo;
class QPluginLoader;

// The plug-in framework: loads the Qt plug-ins of its folders (the first
// folder that holds a ProgID wins), numbers them from 0 in load order, and
// routes named commands to the plug-in that registered them. Entries that are
// not libraries or do not implement IPlugin are skipped with a log line, and so
// are folders and files that others than their owner can change. A plug-in's dialogs part
// (IPluginDialogs) is loaded only where windows can be shown, and found by the plug-in's ProgID.
class PluginFramework : public IFrameworkControl, public IFramework
{
public:
    PluginFramework(LogWriter& log, SecretStore& secrets, QStringList folders);
    ~PluginFramework() override;

    // The program's own plug-in folder ("PlugIns" beside it), then the installed one.
    static QStringList standardFolders();

    bool fStartFramework(IApplication* application) override;
    void fStopFramework() override;
    bool fOpenPluginConfiguration(qint32 pluginId) override;
    bool fRunCommand(qint32 commandId, const QVariant& parameters, QVariant& reply) override;
    bool fStartCommand(qint32 commandId, const QVariant& argument, const QVariantMap& details,
                       ICommandReply* reply, bool toItsEnd) override;
    qint32 fCountPlugins() override;
    qint32 fFindPlugin(const QString& progId) override;
    qint32 fFindCommand(const QString& commandName) override;
    QString fFrameworkInfo(bool extended) override;
    QString fPluginInfo(qint32 pluginId, bool extended) override;
    qint32 fRegisterMessage(const QString& messageName) override;
    void fSendMessage(qint32 messageId, const QVariant& parameter) override;

    QString fPluginDirectory(qint32 pluginId) override;
    qint32 fRegisterCommand(qint32 pluginId, const QString& commandName) override;
    void fWriteLog(qint32 pluginId, const QString& text, qint16 level) override;
    SecretStore& fSecretStore() override { return m_secrets; }
    bool fCanShowWindows() override;
    IPluginDialogs* fPluginDialogs(qint32 pluginId) override;

private:
    struct LoadedPlugin
    {
        QString progId;
        QString description;
        QString filePath;
        std::unique_ptr<QPluginLoader> loader;
        IPlugin* plugin = nullptr;
    };
    struct LoadedDialogs
    {
        QString forProgId;
        std::unique_ptr<QPluginLoader> loader;
        IPluginDialogs* dialogs = nullptr;
    };
    struct Command
    {
        QString name;
        qint32 plnId;
    };

    void loadFolder(const QString& folder);
    void loadFile(const QFileInfo& entry);
    void loadDialogs(std::unique_ptr<QPluginLoader> loader, const QJsonObject& own);
    bool validPlugin(qint32 pluginId) const;

    LogWriter& m_log;
    SecretStore& m_secrets;
    QStringList m_folders;
    IApplication* m_application = nullptr;
    std::vector<LoadedPlugin> m_plugins;
    std::vector<LoadedDialogs> m_dialogs;
    QList<Command> m_commands;
    QStringList m_messages;
};
