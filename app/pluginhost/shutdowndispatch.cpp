#include "pluginhost/shutdowndispatch.h"

#include "core/errorreport.h"
#include "core/formattext.h"
#include "core/hostinventory.h"
#include "core/logwriter.h"
#include "core/services.h"
#include "core/userprompts.h"
#include "core/zuvoerror.h"
#include "lang/language.h"
#include "persist/appsettings.h"
#include "pluginhost/pluginhost.h"

namespace {
// The error number of an index past the table's end.
constexpr qint32 SubscriptOutOfRange = 9;
constexpr qint32 InvalidArgument = 5;
} // namespace

ShutdownDispatch::ShutdownDispatch(Services& services, HostInventory& inventory, const AppSettings& settings,
                                   PluginHost& plugins)
    : m_services(services), m_inventory(inventory), m_settings(settings), m_plugins(plugins)
{}

QString ShutdownDispatch::shutdownCommandName(const QString& progId)
{
    return progId.section(QLatin1Char('.'), 0, 0) + QStringLiteral(".Shutdown");
}

bool ShutdownDispatch::ShutdownHost(qint32 lIndex, bool bBeQuiet)
{
    m_services.log.debug(QStringLiteral("frmWake::ShutdownHost() lIndex = ") + QString::number(lIndex));
    if (lIndex < 0 || !m_plugins.fIsPlnFrameworkActive())
        return false;
    try {
        // The blank slot past the hosts is no host: its empty name would address this machine.
        if (lIndex >= m_inventory.HostCount || lIndex > m_inventory.HostTable.upperBound())
            throw ZuvoError(SubscriptOutOfRange, QStringLiteral("ShutdownHost"),
                            QStringLiteral("Subscript out of range"));
        if (m_settings.ShutdownPln.isEmpty())
            throw ZuvoError(InvalidArgument, QStringLiteral("ShutdownHost"),
                            QStringLiteral("No shutdown plug-in is chosen (ShutdownPln is empty)"));
        const QString hostName = m_inventory.HostTable.at(lIndex).HostName;
        if (hostName.trimmed().isEmpty())
            throw ZuvoError(InvalidArgument, QStringLiteral("ShutdownHost"),
                            QStringLiteral("The host has no name to shut down"));
        const QString answer =
            m_plugins.runTextCommand(shutdownCommandName(m_settings.ShutdownPln), hostName);
        if (answer == QLatin1String("ok")) {
            m_inventory.HostTable[lIndex].State = StateShuttingDown;
            if (m_hostChanged)
                m_hostChanged(lIndex);
            return true;
        }
        if (!bBeQuiet) {
            const Language& lang = m_services.lang;
            m_services.prompts.showMessage(
                UserPrompts::Icon::Warning,
                lang.fGetText(109, QStringLiteral("Error")) + QLatin1Char(' ') + answer,
                FormatText(lang.fGetText(274, QStringLiteral("The host '%1' could not be shutdown.")),
                           QVariantList{hostName}));
        }
        return false;
    } catch (...) {
        const ErrorDetails error = describeError(std::current_exception());
        m_services.log.info(QStringLiteral("frmWake::ShutdownHost() Error: ") +
                            QString::number(error.number) + QStringLiteral(" - ") + error.description);
        return false;
    }
}

void ShutdownDispatch::fShutdownSelectedHosts(const QList<qint32>& selectedHosts, bool bBeQuiet)
{
    m_services.log.debug(QStringLiteral("frmWake::fShutdownSelectedHosts()"));
    // A host whose plug-in did not answer "ok" keeps its state: it is not shutting down.
    for (const qint32 index : selectedHosts)
        ShutdownHost(index, bBeQuiet);
}

qint32 ShutdownDispatch::ShutdownGroup(qint32 lGroup)
{
    m_services.log.debug(QStringLiteral("frmShutdown::ShutdownGroup() lGroup = ") + QString::number(lGroup));
    if (lGroup < 0 || lGroup >= m_inventory.GroupTable.size())
        return 0;
    const QString name = m_inventory.GroupTable.at(lGroup).GroupName.toLower();
    // An empty name is found in every host's groups; it must not shut them all down.
    if (name.isEmpty())
        return 0;
    qint32 count = 0;
    for (qint32 i = 0; i < m_inventory.HostCount && i <= m_inventory.HostTable.upperBound(); ++i) {
        if (m_inventory.HostTable.at(i).Groups.toLower().contains(name) && ShutdownHost(i, true))
            ++count;
    }
    return count;
}

qint32 ShutdownDispatch::ShutdownGroupByName(const QString& sGroup, bool bIgnoreCase)
{
    m_services.log.debug(QStringLiteral("frmShutdown::ShutdownGroupByName() sGroup = ") + sGroup);
    if (sGroup.isEmpty())
        return 0;
    const Qt::CaseSensitivity cs = bIgnoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive;
    for (qsizetype g = 0; g < m_inventory.GroupTable.size(); ++g) {
        if (m_inventory.GroupTable.at(g).GroupName.compare(sGroup, cs) == 0)
            return ShutdownGroup(qint32(g));
    }
    return 0;
}

void ShutdownDispatch::mnuPopGroupShutdown_Click(const QStringList& selectedEntries)
{
    const Language& lang = m_services.lang;
    m_services.log.debug(QStringLiteral("frmWake::mnuPopGroupShutdown_Click()"));
    const QString all = lang.fGetText(202, QStringLiteral("All"));
    for (const QString& entry : selectedEntries) {
        if (entry == all) {
            for (qint32 i = 0; i < m_inventory.HostCount; ++i)
                ShutdownHost(i, false);
            continue;
        }
        for (qsizetype g = 0; g < m_inventory.GroupTable.size(); ++g) {
            const QString& name = m_inventory.GroupTable.at(g).GroupName;
            if (name.isEmpty() || name != entry)
                continue;
            const qint32 count = ShutdownGroup(qint32(g));
            m_services.log.info(
                QStringLiteral("Group shutdown: ") + name + QStringLiteral(" (") + QString::number(count) +
                lang.fGetText(171, true, false, false, QStringLiteral(" Hosts")) + QLatin1Char(')'));
            break;
        }
    }
}
