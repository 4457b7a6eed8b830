#pragma once

#include <QString>

struct Services;

// Display texts of a HostState and a ConnectionType, looked up on every call
// so that a language change shows at once.
QString stateText(Services& services, qint32 status);
QString connectionTypeText(Services& services, qint32 connection);

// The fixed English word of a HostState that programs read (web API, webhooks): "online",
// "offline", "starting", "shutting-down", else "unknown". Never translated.
QString stateKeyword(qint32 state);
