#pragma once

#include <QStringList>

struct Services;

// Looks every name up at the same time (resolveIpAddress on a few threads), so a
// probe pass waits for the slowest name, not for the sum of them. The
// addresses come back in the order of `names`, empty where a look-up failed.
QStringList resolveNamesConcurrently(Services& services, const QStringList& names);
