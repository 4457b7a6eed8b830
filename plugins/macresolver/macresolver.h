#pragma once

#include "ouiindex.h"
#include "pluginhost/api/iplugin.h"

#include <QObject>

#include <memory>

// Answers "DornquillMacResolver.GetManufacturer": the organisation that owns
// a MAC address, from the IEEE registry files in the plug-in's own folder
// (a build that ships a copy) or else Debian's /usr/share/ieee-data. The
// index is built on the first look-up and kept.
class MacResolver : public QObject, public IPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID IPlugin_iid FILE "macresolver.json")
    Q_INTERFACES(IPlugin)

public:
    static inline const QString CommandName = QStringLiteral("DornquillMacResolver.GetManufacturer");

    QString fQuerryVersion(bool extended) override;
    bool fExecuteAction(qint32 action, const QVariant& parameters, QVariant& reply) override;
    bool fInitialize(IFramework* framework, qint32 pluginId) override;
    bool fDoPluginConfiguration() override { return false; }

private:
    const OuiIndex& index();

    IFramework* m_framework = nullptr;
    qint32 m_plnId = -1;
    qint32 m_commandId = -1;
    std::unique_ptr<OuiIndex> m_index;
};
