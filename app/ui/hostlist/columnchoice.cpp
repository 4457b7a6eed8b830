#include "ui/hostlist/columnchoice.h"

#include <QStringList>

#include <algorithm>

QList<int> hiddenColumnsFromText(const QString& text, int columnCount)
{
    QList<int> columns;
    for (const QStringView part : QStringView(text).split(QLatin1Char(','))) {
        bool ok = false;
        const int column = part.trimmed().toInt(&ok);
        if (ok && column > 0 && column < columnCount && !columns.contains(column))
            columns.append(column);
    }
    std::sort(columns.begin(), columns.end());
    return columns;
}

QString hiddenColumnsText(QList<int> columns)
{
    std::sort(columns.begin(), columns.end());
    QStringList parts;
    for (const int column : std::as_const(columns))
        parts.append(QString::number(column));
    return parts.join(QLatin1Char(','));
}
