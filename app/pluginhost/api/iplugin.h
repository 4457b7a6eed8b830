#pragma once

#include <QString>
#include <QVariant>
#include <QtPlugin>

#include <optional>

class IFramework;

// What every plug-in offers the framework. A plug-in is a Qt plug-in whose
// root object implements this interface; its metadata JSON names its
// "ProgID" and "Description".
//
// Actions sent to fExecuteAction:
// - PluginAction::RegisterCommands: register the plug-in's commands.
// - PluginAction::RunCommand: parameters is QVariantList{command id, argument}; act only
//   when the id is the plug-in's own and put the answer in reply.
// - PluginAction::StartCommand: QVariantList{command id, argument, the host's record
//   (commandDetails), the ICommandReply* (commandReply), whether to run it to its end before
//   returning (commandToItsEnd)}. A plug-in that takes it sets reply to true and calls the
//   ICommandReply's finished exactly once (progress before, as often as it likes): before it
//   returns when told to run it to its end, else later from the event loop. One that leaves
//   reply unset gets the command as RunCommand. Commands still running when the framework
//   stops are dropped: the ICommandReply is not called again.
// - PluginAction::Message: parameters is QVariantList{message id, parameter}.
// Other actions are ignored.
// Where a plug-in tells the end of a command started with PluginAction::StartCommand.
class ICommandReply
{
public:
    virtual ~ICommandReply() = default;
    // A word on how far the command is ("connecting to 192.0.2.7"), for the status bar.
    virtual void progress(const QString& text) = 0;
    // The answer, as RunCommand would have put it in reply. The last call: the object is gone after it.
    virtual void finished(const QVariant& reply) = 0;
};

class IPlugin
{
public:
    virtual ~IPlugin() = default;

    virtual QString fQuerryVersion(bool extended) = 0;
    virtual bool fExecuteAction(qint32 action, const QVariant& parameters, QVariant& reply) = 0;
    // Keeps the framework and the plug-in's id; true when ready.
    virtual bool fInitialize(IFramework* framework, qint32 pluginId) = 0;
    // Runs the plug-in's own configuration dialog; false when it has none or nothing changed.
    virtual bool fDoPluginConfiguration() = 0;
};

namespace PluginAction {
constexpr qint32 RegisterCommands = 1;
constexpr qint32 RunCommand = 3;
constexpr qint32 Message = 4;
constexpr qint32 StartCommand = 5;
} // namespace PluginAction

// The argument of a RunCommand call meant for `commandId`: parameters must be a list whose first element is
// that id as a number. Empty for a foreign id, a plug-in without a command, or malformed params.
inline std::optional<QVariant> commandArgument(qint32 commandId, const QVariant& parameters)
{
    if (commandId < 0 || parameters.typeId() != QMetaType::QVariantList)
        return std::nullopt;
    const QVariantList params = parameters.toList();
    bool isNumber = false;
    if (params.size() < 2 || params.at(0).toInt(&isNumber) != commandId || !isNumber)
        return std::nullopt;
    return params.at(1);
}

// The host record that comes with a power command started with StartCommand: keys "name" (as in
// the list), "address" (what the status cycle probes: the IP address, or the name of a dynamic host)
// and "mac". Empty when the caller gave none.
inline QVariantMap commandDetails(const QVariant& parameters)
{
    return parameters.toList().value(2).toMap();
}

// The reply object of a StartCommand call; null for any other call.
inline ICommandReply* commandReply(const QVariant& parameters)
{
    return reinterpret_cast<ICommandReply*>(parameters.toList().value(3).value<quintptr>());
}

// Whether a StartCommand call must be answered before it returns.
inline bool commandToItsEnd(const QVariant& parameters)
{
    return parameters.toList().value(4).toBool();
}

// The keys of a plug-in's metadata JSON.
namespace PluginMetaData {
inline constexpr char ProgId[] = "ProgID";
inline constexpr char Description[] = "Description";
// In a plug-in's dialogs part (IPluginDialogs): the ProgID of the plug-in it belongs to.
inline constexpr char DialogsFor[] = "DialogsFor";
} // namespace PluginMetaData

#define IPlugin_iid "org.tessvan.Quorvel.IPlugin/1.0"
Q_DECLARE_INTERFACE(IPlugin, IPlugin_iid)
