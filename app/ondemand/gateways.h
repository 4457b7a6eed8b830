#pragma once

#include <QList>

// The IPv4 gateways of this machine's routes (the default route's first): routers re-ARP for the
// hosts they know on their own, so their requests are no one's demand.
QList<quint32> routeGateways();
