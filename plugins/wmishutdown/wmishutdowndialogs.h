#pragma once

#include "pluginhost/api/iplugindialogs.h"

#include <QObject>

// The WMI shutdown plug-in's windows: its options dialog, and the credentials asked at each
// shutdown in the security mode that asks ("credentials": host and user in, user and password out).
class WmiShutdownDialogs : public QObject, public IPluginDialogs
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID IPluginDialogs_iid FILE "wmishutdowndialogs.json")
    Q_INTERFACES(IPluginDialogs)

public:
    static inline const QString CredentialsQuestion = QStringLiteral("credentials");

    bool showOptions(IFramework& framework) override;
    QVariantMap ask(const QString& question, const QVariantMap& details) override;
};
