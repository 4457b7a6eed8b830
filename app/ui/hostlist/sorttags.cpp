#include "ui/hostlist/sorttags.h"

SortTags::SortTags(int columns) : m_tags(columns, QStringLiteral("up")) {}

Qt::SortOrder SortTags::click(int column)
{
    // Read before the tags are emptied; "up" gives descending.
    const bool wasUp = m_tags.value(column) == QLatin1String("up");
    for (QString& tag : m_tags)
        tag.clear();
    if (column >= 0 && column < m_tags.size())
        m_tags[column] = wasUp ? QStringLiteral("down") : QStringLiteral("up");
    return wasUp ? Qt::DescendingOrder : Qt::AscendingOrder;
}

void SortTags::restore(int column, Qt::SortOrder order)
{
    if (column >= 0 && column < m_tags.size())
        m_tags[column] = order == Qt::DescendingOrder ? QStringLiteral("down") : QStringLiteral("up");
}
