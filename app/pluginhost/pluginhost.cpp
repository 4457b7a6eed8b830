#include "pluginhost/pluginhost.h"

#include "core/errorreport.h"
#include "core/logwriter.h"
#include "core/services.h"

#include <QCoreApplication>
#include <QVersionNumber>

namespace {
QString describeCurrentError()
{
    const ErrorDetails error = describeError(std::current_exception());
    return error.description + QStringLiteral(" - ") + QString::number(error.number);
}
} // namespace

PluginHost::PluginHost(Services& services, FrameworkFactory makeFramework)
    : m_services(services), m_makeFramework(std::move(makeFramework))
{}

PluginHost::~PluginHost()
{
    fStopPlnFramework();
}

bool PluginHost::fStartPlnFramework()
{
    m_services.log.debug(QStringLiteral("frmWake::fStartPlnFramework()"));
    m_frameworkActive = false;
    try {
        m_framework = m_makeFramework ? m_makeFramework() : nullptr;
        if (!m_framework)
            throw std::runtime_error("no plug-in framework is available");
        m_frameworkActive = m_framework->fStartFramework(this);
        if (!m_frameworkActive)
            throw std::runtime_error("the plug-in framework did not start");
    } catch (...) {
        m_services.log.warning(
            QStringLiteral("frmWake.fStartPlnFramework(): Can not create plugin framework: ") +
            describeCurrentError());
        m_frameworkActive = false;
    }
    return m_frameworkActive;
}

void PluginHost::fStopPlnFramework()
{
    if (!fIsPlnFrameworkActive())
        return;
    m_services.log.debug(QStringLiteral("frmWake::fStopPlnFramework()"));
    m_frameworkActive = false;
    try {
        m_framework->fStopFramework();
    } catch (...) {
        m_services.log.error(QStringLiteral("frmWake::fStopPlnFramework() Error: ") + describeCurrentError());
    }
}

bool PluginHost::fIsPlnFrameworkActive() const
{
    return m_framework && m_frameworkActive;
}

bool PluginHost::fIsPluginInstalled(const QString& sPlnName)
{
    m_services.log.debug(QStringLiteral("frmWake::fIsPluginInstalled() sPlnName = ") + sPlnName);
    return m_framework && m_framework->fFindPlugin(sPlnName) >= 0;
}

qint32 PluginHost::fGetPluginId(const QString& sPlnName)
{
    m_services.log.debug(QStringLiteral("frmWake::fGetPluginId() sPlnName = ") + sPlnName);
    return m_framework ? m_framework->fFindPlugin(sPlnName) : -1;
}

QVariant PluginHost::fExecutePluginCommand(const QString& sCommand, const QVariant& vParams,
                                           QVariant& vResult)
{
    m_services.log.debug(QStringLiteral("frmWake::fExecutePluginCommand() sCommand = ") + sCommand);
    if (!m_framework)
        return {};
    try {
        const qint32 id = m_framework->fFindCommand(sCommand);
        if (id < 0)
            return {};
        return m_framework->fRunCommand(id, vParams, vResult);
    } catch (...) {
        m_services.log.error(QStringLiteral("Error in frmWake.fExecutePluginCommand(): ") +
                             describeCurrentError());
        return {};
    }
}

qint32 PluginHost::fGetPluginCount()
{
    m_services.log.debug(QStringLiteral("frmWake::fGetPluginCount()"));
    return fIsPlnFrameworkActive() ? m_framework->fCountPlugins() : 0;
}

QString PluginHost::fGetPluginInformation(qint32 lPlnId, bool bExtended)
{
    m_services.log.debug(QStringLiteral("frmWake::fGetPluginInformation() lPlnId = ") +
                         QString::number(lPlnId));
    return fIsPlnFrameworkActive() ? m_framework->fPluginInfo(lPlnId, bExtended) : QString();
}

QString PluginHost::fGetFrameworkInformation(bool bExtended)
{
    m_services.log.debug(QStringLiteral("frmWake::fGetFrameworkInformation()"));
    return fIsPlnFrameworkActive() ? m_framework->fFrameworkInfo(bExtended) : QString();
}

bool PluginHost::fConfigurePlugin(qint32 lId)
{
    m_services.log.debug(QStringLiteral("frmWake::fConfigurePlugin() lId = ") + QString::number(lId));
    return fIsPlnFrameworkActive() && m_framework->fOpenPluginConfiguration(lId);
}

QStringList PluginHost::pluginInformationList(bool bExtended)
{
    QStringList list;
    const qint32 count = fGetPluginCount();
    for (qint32 id = 0; id < count; ++id)
        list.append(fGetPluginInformation(id, bExtended));
    return list;
}

QString PluginHost::runTextCommand(const QString& sCommand, const QString& argument)
{
    if (!fIsPlnFrameworkActive())
        return {};
    QVariant answer{QString()};
    fExecutePluginCommand(sCommand, argument, answer);
    return answer.toString();
}

bool PluginHost::fAddPluginMenu(qint32 lCommandId, const QString&)
{
    m_services.log.debug(QStringLiteral("frmWake::fAddPluginMenu() lCommandId = ") +
                         QString::number(lCommandId));
    return false;
}

bool PluginHost::fRemovePluginMenu(qint32)
{
    return false;
}

QVariant PluginHost::fCommandAdded(const QString&, qint32, qint32)
{
    return {};
}

QVariant PluginHost::fCommandRemoved(const QString&, qint32, qint32)
{
    return {};
}

QVariant PluginHost::fPluginLoaded(const QString&, qint32)
{
    return {};
}

QVariant PluginHost::fPluginUnloaded(const QString&, qint32)
{
    return {};
}

bool PluginHost::fExecuteCommand(qint32, const QVariant&, QVariant&)
{
    return false;
}

bool PluginHost::fQuerryCommand(const QString&)
{
    return false;
}

QString PluginHost::fQuerryVersion(bool bExtended)
{
    const QVersionNumber version = QVersionNumber::fromString(QStringLiteral(ZUVO_VERSION));
    const QString number = QStringLiteral("%1.%2.%3")
                               .arg(version.majorVersion())
                               .arg(version.minorVersion())
                               .arg(version.microVersion());
    return bExtended ? QStringLiteral("Quorvel v. ") + number : number;
}

bool PluginHost::fGetPluginDirectory(QString& sDirectory)
{
    sDirectory = QCoreApplication::applicationDirPath() + QStringLiteral("/PlugIns/");
    return false;
}

bool PluginHost::fGetAppDirectory(QString& sDirectory)
{
    sDirectory = QCoreApplication::applicationDirPath();
    return false;
}
