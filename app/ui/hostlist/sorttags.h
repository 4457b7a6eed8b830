#pragma once

#include <QList>
#include <QString>
#include <Qt>

// The sort direction each column header remembers ("up", "down" or empty).
// All start "up", so the first click on a column sorts it descending; a
// click on another column empties the tags of the rest.
class SortTags
{
public:
    explicit SortTags(int columns);

    // The order of the sort a click on `column` asks for; updates the tags.
    Qt::SortOrder click(int column);
    // A sort restored from the settings: the column's tag shows its order, so the next click turns it.
    void restore(int column, Qt::SortOrder order);
    QString tag(int column) const { return m_tags.value(column); }

private:
    QList<QString> m_tags;
};
