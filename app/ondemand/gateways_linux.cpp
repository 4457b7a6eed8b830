#include "ondemand/gateways.h"

#include <QFile>
#include <QtEndian>

QList<quint32> routeGateways()
{
    QList<quint32> gateways;
    QFile routes(QStringLiteral("/proc/net/route"));
    if (!routes.open(QIODevice::ReadOnly))
        return gateways;
    routes.readLine(); // the column names
    while (!routes.atEnd()) {
        const QList<QByteArray> columns = routes.readLine().simplified().split(' ');
        if (columns.size() < 3)
            continue;
        bool ok = false;
        // The address's bytes in network order, printed as a number in the machine's own order.
        const quint32 raw = columns[2].toUInt(&ok, 16);
        const quint32 gateway = qFromBigEndian<quint32>(&raw);
        if (ok && gateway != 0 && !gateways.contains(gateway))
            gateways.append(gateway);
    }
    return gateways;
}
