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
// - PluginAction::RunCommand: parameters is QVariantList{command id, argument};
//   act only when the id is the plug-in's own and put the answer in reply.
// - PluginAction::Message: parameters is QVariantList{message id, parameter}.
// Other actions are ignored.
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

// The keys of a plug-in's metadata JSON.
namespace PluginMetaData {
inline constexpr char ProgId[] = "ProgID";
inline constexpr char Description[] = "Description";
// In a plug-in's dialogs part (IPluginDialogs): the ProgID of the plug-in it belongs to.
inline constexpr char DialogsFor[] = "DialogsFor";
} // namespace PluginMetaData

#define IPlugin_iid "org.tessvan.Quorvel.IPlugin/1.0"
Q_DECLARE_INTERFACE(IPlugin, IPlugin_iid)
