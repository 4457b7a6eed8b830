#include "core/externaltools.h"

#include "core/logwriter.h"
#include "core/services.h"

bool ExternalToolTable::fClearExternalTools(Services& /*services*/)
{
    m_tools = QList<ExternalTool>(1);
    return true;
}

bool ExternalToolTable::fAddExternalTool(Services& services, const QString& sToolString)
{
    services.log.debug(QStringLiteral("modMain::fAddExternalTool() sToolString = ") + sToolString);
    qsizetype target = 0;
    if (!m_tools.isEmpty())
        target = m_tools.last().ToolName.isEmpty() ? m_tools.size() - 1 : m_tools.size();
    const QStringList parts = sToolString.split(QLatin1Char('|'));
    if (parts.size() != 2)
        return false;
    if (m_tools.size() <= target)
        m_tools.resize(target + 1);
    m_tools[target].ToolCommand = parts.at(1);
    m_tools[target].ToolName = parts.at(0);
    return true;
}
