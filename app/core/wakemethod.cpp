#include "core/wakemethod.h"

QString wakeMethodName(qint32 method)
{
    switch (method) {
    case WakeByEthernet:
        return QStringLiteral("ethernet");
    case WakeByUdpAndEthernet:
        return QStringLiteral("both");
    default:
        return QStringLiteral("udp");
    }
}

qint32 readWakeMethod(const QString& text)
{
    const QString word = text.trimmed();
    if (word.compare(u"ethernet", Qt::CaseInsensitive) == 0)
        return WakeByEthernet;
    if (word.compare(u"both", Qt::CaseInsensitive) == 0)
        return WakeByUdpAndEthernet;
    return WakeByUdp;
}
