/*
 * Answers one framework command with the organisation behind a MAC address. The framework pointer
 * and plug-in id stored at initialisation are needed to register the command, and the id that
 * registration returns is what later run requests are matched against. The registry index is built
 * by whichever comes first, a look-up or a request for the extended version text, and is then
 * kept.
 */
#include "macresolver.h"

#include "pluginhost/api/iframework.h"

#include <QLocale>

namespace {
const QString SystemRegistryFolder = QStringLiteral("/usr/share/ieee-data");
}

QString MacResolver::fQuerryVersion(bool extended)
{
    const QString version = QStringLiteral("1.0.1");
    if (!extended)
        return version;
    const QDate generated = index().generated();
    const QString database =
        generated.isValid() ? QLocale(QLocale::English).toString(generated, QStringLiteral("d MMMM yyyy"))
                            : QStringLiteral("unknown");
    return QStringLiteral("ZUVO MAC resolver v. ") + version + QStringLiteral(" (Build: ") +
           QStringLiteral(ZUVO_BUILD_DATE) + QStringLiteral(" - ") + QStringLiteral(ZUVO_BUILD_TIME) +
           QStringLiteral(")") + QStringLiteral(" [Database generated ") + database + QStringLiteral("]");
}

// Both handled actions return false, so a look-up's answer is found in `reply` and not in the
// return value; `reply` is left alone when no argument comes back for the stored command id.
bool MacResolver::fExecuteAction(qint32 action, const QVariant& parameters, QVariant& reply)
{
    if (action == PluginAction::RegisterCommands) {
        m_commandId = m_framework->fRegisterCommand(m_plnId, CommandName);
        return false;
    }
    if (action != PluginAction::RunCommand)
        return false;
    const std::optional<QVariant> argument = commandArgument(m_commandId, parameters);
    if (!argument)
        return false;
    reply = index().lookup(argument->toString());
    return false;
}

bool MacResolver::fInitialize(IFramework* framework, qint32 pluginId)
{
    m_framework = framework;
    m_plnId = pluginId;
    return framework != nullptr;
}

const OuiIndex& MacResolver::index()
{
    if (m_index)
        return *m_index;
    // The index is stored before it is filled, so a failed load is kept too: the folders are not
    // tried again and the log line is written once.
    m_index = std::make_unique<OuiIndex>();
    const QString own = m_framework ? m_framework->fPluginDirectory(m_plnId) : QString();
    // An empty path must not reach loadFolder(), because QDir takes it as the current directory.
    if (!own.isEmpty() && m_index->loadFolder(own))
        return *m_index;
    if (!m_index->loadFolder(SystemRegistryFolder) && m_framework) {
        m_framework->fWriteLog(m_plnId,
                               QStringLiteral("MAC resolver: no IEEE registry (oui.txt) in %1 or %2; install "
                                              "the package ieee-data. Every manufacturer stays unknown.")
                                   .arg(own, SystemRegistryFolder),
                               1);
    }
    return *m_index;
}
