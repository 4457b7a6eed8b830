#pragma once

#include "core/hosttable.h"

#include <QList>

class HostRegistry;
struct Services;

// Hosts on the clipboard: the line "#Dornquill Hosts", then one host text
// line per host, joined by CR LF.

// Puts the hosts of the selected host-list items on the clipboard. The
// selection comes as the items' host indexes in list order; the clipboard
// lists them from the last item to the first.
void copySelectedHostsToClipboard(Services& services, const HostTable& hosts,
                                  const QList<qint32>& selectedHostIndexes);

// Adds the hosts of such a clipboard text through the registry (a host with a
// known MAC address replaces the one in the table). Other texts, and lines
// without MAC address, name or IP address, are left out without a message.
void pasteValidHostsFromClipboard(Services& services, HostRegistry& registry);
