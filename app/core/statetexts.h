#pragma once

#include <QString>

struct HostRecord;
struct Services;

// Display texts of a HostState and a ConnectionType, looked up on every call
// so that a language change shows at once.
QString stateText(Services& services, qint32 status);
// What a host's state shows as in the list, its tooltip and the page: "Asleep (wakes on demand)" for an
// Offline host with wake on demand while a watcher runs, else its state's text.
QString hostStateText(Services& services, const HostRecord& host, bool onDemandWatched);
QString connectionTypeText(Services& services, qint32 connection);

// The fixed English word of a HostState that programs read (web API, webhooks): "online",
// "offline", "starting", "shutting-down", else "unknown". Never translated.
QString stateKeyword(qint32 state);
