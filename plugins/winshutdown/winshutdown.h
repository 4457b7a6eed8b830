#pragma once

#include "pluginhost/api/iplugin.h"
#include "shutdownoptions.h"

#include <QObject>

// Answers "DornquillWinShutdown.Shutdown": asks one remote Windows host to
// shut down or restart, through Samba's "net rpc shutdown" on Linux and
// shutdown.exe on Windows. The answer is "ok" only when the program ran and
// succeeded.
class WinShutdown : public QObject, public IPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID IPlugin_iid FILE "winshutdown.json")
    Q_INTERFACES(IPlugin)

public:
    static inline const QString CommandName = QStringLiteral("DornquillWinShutdown.Shutdown");
    // How long the shutdown program may take before it counts as failed.
    static constexpr int ProgramTimeoutMs = 60000;

    WinShutdown();

    QString fQuerryVersion(bool extended) override;
    bool fExecuteAction(qint32 action, const QVariant& parameters, QVariant& reply) override;
    bool fInitialize(IFramework* framework, qint32 pluginId) override;
    bool fDoPluginConfiguration() override;

private:
    // "ok" or empty, with a log line saying why.
    QString shutdown(const QString& host);
    void log(const QString& text, qint16 level);

    IFramework* m_framework = nullptr;
    qint32 m_plnId = -1;
    qint32 m_commandId = -1;
    ShutdownOptions m_options;
};
