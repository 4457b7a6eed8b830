#include "core/hostname.h"

#include "core/hostinventory.h"

QString cleanHostName(const QString& name)
{
    QString cleaned = name;
    for (QChar& c : cleaned) {
        if (c.category() == QChar::Other_Control || c.unicode() == 0xFFFE || c.unicode() == 0xFFFF)
            c = QLatin1Char(' ');
    }
    return cleaned;
}

QList<qint32> hostsNamed(const HostInventory& inventory, const QString& name)
{
    QList<qint32> found;
    for (qint32 i = 0; i < inventory.hostCount; ++i) {
        if (inventory.hostTable.at(i).hostName.compare(name, Qt::CaseInsensitive) == 0)
            found.append(i);
    }
    return found;
}
