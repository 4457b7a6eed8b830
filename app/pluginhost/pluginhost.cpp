#include "pluginhost/pluginhost.h"

#include "core/errorreport.h"
#include "core/logwriter.h"
#include "core/services.h"
#include "pluginhost/api/iplugin.h"

#include <QCoreApplication>
#include <QVersionNumber>

namespace {
// Works only inside a catch block, where std::current_exception() holds the exception being
// handled. The text is the description, then " - " and the number.
QString describeCurrentError()
{
    const ErrorDetails error = describeError(std::current_exception());
    return error.description + QStringLiteral(" - ") + QString::number(error.number);
}
} // namespace

// One started command's way back; it removes itself from the host's list when it is done.
class PluginHost::PendingReply : public ICommandReply
{
public:
    PendingReply(PluginHost& host, CommandProgress progress, CommandDone done)
        : m_host(host), m_progress(std::move(progress)), m_done(std::move(done))
    {}
    void progress(const QString& text) override
    {
        if (m_progress)
            m_progress(text);
    }
    void finished(const QVariant& reply) override
    {
        m_host.m_pending.erase(this);
        const CommandDone done = std::move(m_done);
        delete this;
        if (done)
            done(reply.toString());
    }

private:
    PluginHost& m_host;
    CommandProgress m_progress;
    CommandDone m_done;
};

PluginHost::PluginHost(Services& services, FrameworkFactory makeFramework)
    : m_services(services), m_makeFramework(std::move(makeFramework))
{}

PluginHost::~PluginHost()
{
    // Stopping here, before any member is destroyed, lets the framework still reach this host
    // through the pointer it got at start. After an earlier stop this does nothing.
    stopPluginFramework();
}

bool PluginHost::startPluginFramework()
{
    m_services.log.debug(QStringLiteral("frmWake::fStartPlnFramework()"));
    m_frameworkActive = false;
    try {
        // An empty std::function throws when called, so it is tested first. A missing factory and
        // a factory that returns null then end in the same exception and the same log line.
        m_framework = m_makeFramework ? m_makeFramework() : nullptr;
        if (!m_framework)
            throw std::runtime_error("no plug-in framework is available");
        // The flag is still false while this call runs, so a plug-in count asked for during the
        // start is 0.
        m_frameworkActive = m_framework->fStartFramework(this);
        if (!m_frameworkActive)
            throw std::runtime_error("the plug-in framework did not start");
    } catch (...) {
        m_services.log.warning(
            QStringLiteral("frmWake.fStartPlnFramework(): Can not create plugin framework: ") +
            describeCurrentError());
        // The framework object is kept after a failed start, so lookups by name still reach it
        // although the framework counts as inactive.
        m_frameworkActive = false;
    }
    return m_frameworkActive;
}

void PluginHost::stopPluginFramework()
{
    if (!isPluginFrameworkActive())
        return;
    m_services.log.debug(QStringLiteral("frmWake::fStopPlnFramework()"));
    m_frameworkActive = false;
    try {
        m_framework->fStopFramework();
    } catch (...) {
        m_services.log.error(QStringLiteral("frmWake::fStopPlnFramework() Error: ") + describeCurrentError());
    }
    // The plug-ins are gone: nobody answers these any more.
    for (PendingReply* pending : std::exchange(m_pending, {}))
        delete pending;
}

bool PluginHost::isPluginFrameworkActive() const
{
    return m_framework && m_frameworkActive;
}

bool PluginHost::isPluginInstalled(const QString& pluginName)
{
    m_services.log.debug(QStringLiteral("frmWake::fIsPluginInstalled() sPlnName = ") + pluginName);
    // Plug-in ids start at 0, so 0 is a hit and only a negative id means not found.
    return m_framework && m_framework->fFindPlugin(pluginName) >= 0;
}

qint32 PluginHost::findPluginId(const QString& pluginName)
{
    m_services.log.debug(QStringLiteral("frmWake::fGetPluginId() sPlnName = ") + pluginName);
    return m_framework ? m_framework->fFindPlugin(pluginName) : -1;
}

QVariant PluginHost::executePluginCommand(const QString& command, const QVariant& parameters, QVariant& reply)
{
    m_services.log.debug(QStringLiteral("frmWake::fExecutePluginCommand() sCommand = ") + command);
    if (!m_framework)
        return {};
    try {
        // The name is resolved to an id on each call. An unknown name returns before the run and
        // leaves `reply` as the caller set it.
        const qint32 id = m_framework->fFindCommand(command);
        if (id < 0)
            return {};
        // The bool becomes a valid QVariant, so a command that ran and returned false differs from
        // the invalid QVariant of an unknown or failed one.
        return m_framework->fRunCommand(id, parameters, reply);
    } catch (...) {
        m_services.log.error(QStringLiteral("Error in frmWake.fExecutePluginCommand(): ") +
                             describeCurrentError());
        return {};
    }
}

qint32 PluginHost::pluginCount()
{
    m_services.log.debug(QStringLiteral("frmWake::fGetPluginCount()"));
    return isPluginFrameworkActive() ? m_framework->fCountPlugins() : 0;
}

QString PluginHost::pluginInformation(qint32 pluginId, bool extended)
{
    m_services.log.debug(QStringLiteral("frmWake::fGetPluginInformation() lPlnId = ") +
                         QString::number(pluginId));
    return isPluginFrameworkActive() ? m_framework->fPluginInfo(pluginId, extended) : QString();
}

QString PluginHost::frameworkInformation(bool extended)
{
    m_services.log.debug(QStringLiteral("frmWake::fGetFrameworkInformation()"));
    return isPluginFrameworkActive() ? m_framework->fFrameworkInfo(extended) : QString();
}

bool PluginHost::configurePlugin(qint32 id)
{
    m_services.log.debug(QStringLiteral("frmWake::fConfigurePlugin() lId = ") + QString::number(id));
    return isPluginFrameworkActive() && m_framework->fOpenPluginConfiguration(id);
}

QStringList PluginHost::pluginInformationList(bool extended)
{
    QStringList list;
    const qint32 count = pluginCount();
    // The count is read once and ids have no gaps, so an entry's position is its plug-in id: three
    // plug-ins give entries 0, 1 and 2. An inactive framework counts 0 and gives an empty list.
    for (qint32 id = 0; id < count; ++id)
        list.append(pluginInformation(id, extended));
    return list;
}

QString PluginHost::runTextCommand(const QString& command, const QString& argument)
{
    if (!isPluginFrameworkActive())
        return {};
    // The answer starts as an empty text, which is what the caller gets if the command is unknown
    // or throws before setting it. The result of the run itself is dropped.
    QVariant answer{QString()};
    executePluginCommand(command, argument, answer);
    return answer.toString();
}

void PluginHost::startHostCommand(const QString& command, const QString& argument, const QVariantMap& details,
                                  bool toItsEnd, CommandProgress progress, CommandDone done)
{
    m_services.log.debug(QStringLiteral("PluginHost::startHostCommand() command = ") + command);
    const qint32 id = isPluginFrameworkActive() ? m_framework->fFindCommand(command) : -1;
    if (id < 0) {
        if (done)
            done({});
        return;
    }
    auto* pending = new PendingReply(*this, std::move(progress), std::move(done));
    m_pending.insert(pending);
    try {
        if (m_framework->fStartCommand(id, argument, details, pending, toItsEnd))
            return;
    } catch (...) {
        m_services.log.error(QStringLiteral("Error in PluginHost::startHostCommand(): ") +
                             describeCurrentError());
    }
    // Not started, or it threw: answered here unless the plug-in already did.
    if (m_pending.count(pending))
        pending->finished(QString());
}

bool PluginHost::fAddPluginMenu(qint32 commandId, const QString&)
{
    m_services.log.debug(QStringLiteral("frmWake::fAddPluginMenu() lCommandId = ") +
                         QString::number(commandId));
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

QString PluginHost::fQuerryVersion(bool extended)
{
    // Three parts are written whatever the macro holds: "2.5" becomes "2.5.0", and a fourth part
    // is left out.
    const QVersionNumber version = QVersionNumber::fromString(QStringLiteral(ZUVO_VERSION));
    const QString number = QStringLiteral("%1.%2.%3")
                               .arg(version.majorVersion())
                               .arg(version.minorVersion())
                               .arg(version.microVersion());
    return extended ? QStringLiteral("Quorvel v. ") + number : number;
}

bool PluginHost::fGetPluginDirectory(QString& directory)
{
    // This path ends in a slash, unlike the one from fGetAppDirectory, so a file name can be
    // appended directly. Whether the folder exists is not checked.
    directory = QCoreApplication::applicationDirPath() + QStringLiteral("/PlugIns/");
    return false;
}

bool PluginHost::fGetAppDirectory(QString& directory)
{
    directory = QCoreApplication::applicationDirPath();
    return false;
}
