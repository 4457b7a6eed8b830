#pragma once

#include "pluginhost/api/iplugindialogs.h"

#include <QObject>

// The Windows shutdown plug-in's window: its options dialog. It asks nothing on the way.
class WinShutdownDialogs : public QObject, public IPluginDialogs
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID IPluginDialogs_iid FILE "winshutdowndialogs.json")
    Q_INTERFACES(IPluginDialogs)

public:
    bool showOptions(IFramework& framework) override;
    QVariantMap ask(const QString& question, const QVariantMap& details) override;
};
