#include "ondemand/gateways.h"

QList<quint32> routeGateways()
{
    return {};
}
