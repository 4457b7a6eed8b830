/*
 * Serves a bounded list of log lines to Qt views, one row per line, and announces each removal and
 * insertion to them.
 */
#include "core/logviewmodel.h"

#include "core/tooltiptext.h"

int LogViewModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_lines.size());
}

QVariant LogViewModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_lines.size())
        return {};
    if (role == Qt::DisplayRole)
        return m_lines.at(index.row());
    if (role == Qt::ToolTipRole)
        return plainToolTip(m_lines.at(index.row()));
    return {};
}

void LogViewModel::appendLine(const QString& line)
{
    // Dropping first keeps the count from passing the limit: at 101 lines row 0 goes, and the new
    // line becomes row 100.
    if (m_lines.size() >= MaxLines) {
        beginRemoveRows({}, 0, 0);
        m_lines.removeFirst();
        endRemoveRows();
    }
    const int row = static_cast<int>(m_lines.size());
    beginInsertRows({}, row, row);
    m_lines.append(line);
    endInsertRows();
}
