/*
 * Swaps unwanted characters for blanks one for one, so a name keeps its length.
 */
#include "core/hostname.h"

QString cleanHostName(const QString& name)
{
    QString cleaned = name;
    for (QChar& c : cleaned) {
        if (c.category() == QChar::Other_Control || c.unicode() == 0xFFFE || c.unicode() == 0xFFFF)
            c = QLatin1Char(' ');
    }
    return cleaned;
}
