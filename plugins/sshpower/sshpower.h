#pragma once

#include "pluginhost/api/iplugin.h"
#include "sshinvocation.h"

#include <QObject>

class IPluginDialogs;

struct ProgramRun;

// Answers "DornquillSshPower.Shutdown", ".Reboot" and ".Suspend" for Linux
// and macOS hosts: runs OpenSSH's client with a key login and the command
// of the action, at the host's address. The answer is "ok" only when the
// host started the command, else the reason in ssh's words. Started with
// PluginAction::StartCommand, ssh runs beside the event loop.
class SshPower : public QObject, public IPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID IPlugin_iid FILE "sshpower.json")
    Q_INTERFACES(IPlugin)

public:
    static inline const QString ShutdownCommand = QStringLiteral("DornquillSshPower.Shutdown");
    static inline const QString RebootCommand = QStringLiteral("DornquillSshPower.Reboot");
    static inline const QString SuspendCommand = QStringLiteral("DornquillSshPower.Suspend");
    // A host's own settings window (with Test and Trust); argument its name, details its record.
    static inline const QString HostSettingsCommand = QStringLiteral("DornquillSshPower.HostSettings");

    SshPower();

    QString fQuerryVersion(bool extended) override;
    bool fExecuteAction(qint32 action, const QVariant& parameters, QVariant& reply) override;
    bool fInitialize(IFramework* framework, qint32 pluginId) override;
    bool fDoPluginConfiguration() override;

private:
    struct Run
    {
        SshTarget target;
        PowerAction action;
        SshInvocation invocation;
    };
    // The run for the host, or its refusal (logged) in `refusal`.
    std::optional<Run> prepare(const QString& host, const QVariantMap& details, PowerAction action,
                               QString& refusal);
    // "ok", or the reason; logged either way.
    QString conclude(const Run& run, const ProgramRun& result);
    // "ok" when the host's settings were stored.
    QString editHostSettings(const QString& host, const QVariantMap& details);
    // The plug-in's dialogs part, or null with a log line saying why `what` cannot be shown.
    IPluginDialogs* dialogsOrSay(const QString& what);
    void log(const QString& text, qint16 level);

    IFramework* m_framework = nullptr;
    qint32 m_plnId = -1;
    qint32 m_shutdownId = -1;
    qint32 m_rebootId = -1;
    qint32 m_suspendId = -1;
    qint32 m_hostSettingsId = -1;
};
