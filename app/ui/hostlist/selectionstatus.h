#pragma once

#include <QList>
#include <QString>

class HostTable;
struct Services;

// What panel 1 of the status bar shows for the selected items of the host
// list: one host's status line with its addresses, or "3 hosts selected".
struct SelectionStatus
{
    QString line;             // empty when nothing is selected
    qint32 selectedHost = -1; // the first selected item's host (SelectedHost)
};

// `selectedHosts`: the hosts of the selected items, in list order.
SelectionStatus selectionStatus(Services& services, const HostTable& hosts,
                                const QList<qint32>& selectedHosts);
