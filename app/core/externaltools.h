#pragma once

#include <QList>
#include <QString>

struct Services;

struct ExternalTool
{
    QString ToolName;
    QString ToolCommand;
};

// The user's external tools. A free entry (empty name) is reused by the next add.
class ExternalToolTable
{
public:
    // Back to one free entry.
    bool fClearExternalTools(Services& services);
    // Adds "name|command"; false (and no change) unless it splits into exactly two parts.
    bool fAddExternalTool(Services& services, const QString& sToolString);

    const QList<ExternalTool>& entries() const { return m_tools; }
    void setEntries(const QList<ExternalTool>& tools) { m_tools = tools; }

private:
    QList<ExternalTool> m_tools;
};
