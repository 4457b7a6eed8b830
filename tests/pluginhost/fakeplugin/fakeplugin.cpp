// A shutdown plug-in built only for tests. It registers its command under
// another letter case than the program asks for, answers each host name
// with the text given for it in ZUVO_FAKE_ANSWERS ("name=answer;..."),
// throws for a host named "throw", and logs every call it gets.
#include "pluginhost/api/iframework.h"
#include "pluginhost/api/iplugin.h"

#include <QObject>

class FakePlugin : public QObject, public IPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID IPlugin_iid FILE "fakeplugin.json")
    Q_INTERFACES(IPlugin)

public:
    QString fQuerryVersion(bool extended) override
    {
        return extended ? QStringLiteral("Fake plug-in v. 0.1.0") : QStringLiteral("0.1.0");
    }

    bool fExecuteAction(qint32 action, const QVariant& parameters, QVariant& reply) override
    {
        if (action == PluginAction::RegisterCommands) {
            m_commandId =
                m_framework->fRegisterCommand(m_id, QStringLiteral("DornquillWmiShutdown.Shutdown"));
            return false;
        }
        const QVariantList params = parameters.toList();
        if (action != PluginAction::RunCommand || params.size() != 2 || params.at(0).toInt() != m_commandId)
            return false;
        const QString host = params.at(1).toString();
        m_framework->fWriteLog(m_id, QStringLiteral("fake plug-in asked to shut down ") + host, 0);
        if (host == QLatin1String("throw"))
            throw std::runtime_error("the fake plug-in failed");
        const QStringList answers =
            qEnvironmentVariable("ZUVO_FAKE_ANSWERS").split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (const QString& pair : answers) {
            if (pair.section(QLatin1Char('='), 0, 0) == host)
                reply = pair.section(QLatin1Char('='), 1);
        }
        return false;
    }

    bool fInitialize(IFramework* framework, qint32 pluginId) override
    {
        m_framework = framework;
        m_id = pluginId;
        return true;
    }

    bool fDoPluginConfiguration() override
    {
        m_framework->fWriteLog(m_id, QStringLiteral("fake plug-in configured"), 0);
        return true;
    }

private:
    IFramework* m_framework = nullptr;
    qint32 m_id = -1;
    qint32 m_commandId = -1;
};

#include "fakeplugin.moc"
