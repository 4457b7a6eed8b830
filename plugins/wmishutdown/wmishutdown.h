#pragma once

#include "pluginhost/api/iplugin.h"
#include "wmioptions.h"

#include <QObject>

// Answers "DornquillWmiShutdown.Shutdown": asks one remote Windows host to power off, reboot or log
// off by starting pellnor (WMI's Win32Shutdown over WinRM/HTTPS). The answer is "ok" only when
// pellnor ran and the host accepted the call.
class WmiShutdown : public QObject, public IPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID IPlugin_iid FILE "wmishutdown.json")
    Q_INTERFACES(IPlugin)

public:
    static inline const QString CommandName = QStringLiteral("DornquillWmiShutdown.Shutdown");
    // How long pellnor may take beyond its own time-out (start, name look-up) before it counts as failed.
    static constexpr int GraceMs = 10000;

    WmiShutdown();

    QString fQuerryVersion(bool extended) override;
    bool fExecuteAction(qint32 action, const QVariant& parameters, QVariant& reply) override;
    bool fInitialize(IFramework* framework, qint32 pluginId) override;
    bool fDoPluginConfiguration() override;

private:
    // Loads the settings, after moving an old password from them into the secret store.
    void loadOptions();
    // "ok" or empty, with a log line saying why.
    QString shutdown(const QString& host);
    void log(const QString& text, qint16 level);

    IFramework* m_framework = nullptr;
    qint32 m_plnId = -1;
    qint32 m_commandId = -1;
    WmiOptions m_options;
};
