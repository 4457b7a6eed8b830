/*
 * Keeps the table of external tools. clearExternalTools leaves one nameless entry, and
 * addExternalTool fills a nameless last entry before it appends another.
 */
#include "core/externaltools.h"

#include "core/logwriter.h"
#include "core/services.h"

bool ExternalToolTable::clearExternalTools(Services& /*services*/)
{
    m_tools = QList<ExternalTool>(1);
    return true;
}

bool ExternalToolTable::addExternalTool(Services& services, const QString& toolString)
{
    services.log.debug(QStringLiteral("modMain::fAddExternalTool() sToolString = ") + toolString);
    // Just the last entry is considered for reuse. With one nameless entry the target is 0; with
    // two named ones it is 2, and the table grows to three.
    qsizetype target = 0;
    if (!m_tools.isEmpty())
        target = m_tools.last().toolName.isEmpty() ? m_tools.size() - 1 : m_tools.size();
    const QStringList parts = toolString.split(QLatin1Char('|'));
    if (parts.size() != 2)
        return false;
    if (m_tools.size() <= target)
        m_tools.resize(target + 1);
    m_tools[target].toolCommand = parts.at(1);
    m_tools[target].toolName = parts.at(0);
    return true;
}
