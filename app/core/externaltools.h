#pragma once

#include <QList>
#include <QString>

struct Services;

struct ExternalTool
{
    QString toolName;
    QString toolCommand;
};

// The user's external tools. A free entry (empty name) is reused by the next add.
class ExternalToolTable
{
public:
    // Back to one free entry.
    bool clearExternalTools(Services& services);
    // Adds "name|command"; false (and no change) unless it splits into exactly two parts.
    bool addExternalTool(Services& services, const QString& toolString);

    const QList<ExternalTool>& entries() const { return m_tools; }
    void setEntries(const QList<ExternalTool>& tools) { m_tools = tools; }

private:
    QList<ExternalTool> m_tools;
};
