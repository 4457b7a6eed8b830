#pragma once

#include <QString>
#include <QtPlugin>

class IPluginDialogs;
class SecretStore;

// What the framework offers the plug-ins it loaded.
class IFramework
{
public:
    virtual ~IFramework() = default;

    // The folder the plug-in was loaded from, ending in a separator.
    virtual QString fPluginDirectory(qint32 pluginId) = 0;
    // Registers a command of the plug-in; its id, or below 0 when refused
    // (the name is empty or taken by another plug-in).
    virtual qint32 fRegisterCommand(qint32 pluginId, const QString& commandName) = 0;
    // A line of the program's log: level -1 debug, 0 information, 1 warning, 2 error.
    virtual void fWriteLog(qint32 pluginId, const QString& text, qint16 level) = 0;
    // The desktop's secret store for passwords; never null.
    virtual SecretStore& fSecretStore() = 0;
    // False when no window can be shown (a run without a display): dialogs
    // and questions then take their safe answer (Cancel) and say so in the log.
    virtual bool fCanShowWindows() = 0;
    // The plug-in's dialogs part; null where no window can be shown or the plug-in has none.
    virtual IPluginDialogs* fPluginDialogs(qint32 pluginId) = 0;
};

#define IFramework_iid "org.tessvan.Quorvel.IFramework/1.0"
Q_DECLARE_INTERFACE(IFramework, IFramework_iid)
