#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <QtPlugin>

class IApplication;
class ICommandReply;

// The framework as the program drives it. Plug-in and command ids are
// signed 32-bit; below 0 means "not found". Names match in any letter case.
class IFrameworkControl
{
public:
    virtual ~IFrameworkControl() = default;

    // Loads the plug-ins; true when they are usable.
    virtual bool fStartFramework(IApplication* application) = 0;
    virtual void fStopFramework() = 0;
    virtual bool fOpenPluginConfiguration(qint32 pluginId) = 0;
    // Sends the command with its parameters to the plug-in that registered it.
    virtual bool fRunCommand(qint32 commandId, const QVariant& parameters, QVariant& reply) = 0;
    // Starts the command with its argument and the host's record (commandDetails); the answer
    // reaches `reply` (see PluginAction::StartCommand), before this returns from a plug-in that
    // only knows RunCommand, and always with `toItsEnd` (for runs that need the answer before
    // they go on, as the command line's). False, and `reply` untouched, when the command is
    // unknown.
    virtual bool fStartCommand(qint32 commandId, const QVariant& argument, const QVariantMap& details,
                               ICommandReply* reply, bool toItsEnd) = 0;
    virtual qint32 fCountPlugins() = 0;
    virtual qint32 fFindPlugin(const QString& progId) = 0;
    virtual qint32 fFindCommand(const QString& commandName) = 0;
    virtual QString fFrameworkInfo(bool extended) = 0;
    virtual QString fPluginInfo(qint32 pluginId, bool extended) = 0;
    virtual qint32 fRegisterMessage(const QString& messageName) = 0;
    virtual void fSendMessage(qint32 messageId, const QVariant& parameter) = 0;
};

#define IFrameworkControl_iid "org.tessvan.Quorvel.IFrameworkControl/1.0"
Q_DECLARE_INTERFACE(IFrameworkControl, IFrameworkControl_iid)
