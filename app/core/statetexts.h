#pragma once

#include <QString>

struct Services;

// Display texts of a HostState and a ConnectionType, looked up on every call
// so that a language change shows at once.
QString fGetStatusAsString(Services& services, qint32 iStatus);
QString fGetConnectionTypeAsString(Services& services, qint32 nConnection);
