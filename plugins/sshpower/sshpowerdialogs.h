#pragma once

#include "pluginhost/api/iplugindialogs.h"

#include <QObject>

// The SSH power plug-in's windows: its options (with the host trust) and one host's SSH settings
// with their Test button ("hostSettings": the host's name and its record in, "ok" out when stored).
class SshPowerDialogs : public QObject, public IPluginDialogs
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID IPluginDialogs_iid FILE "sshpowerdialogs.json")
    Q_INTERFACES(IPluginDialogs)

public:
    static inline const QString HostSettingsQuestion = QStringLiteral("hostSettings");

    bool showOptions(IFramework& framework) override;
    QVariantMap ask(const QString& question, const QVariantMap& details) override;
};
