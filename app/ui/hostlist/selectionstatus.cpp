/*
 * Turns the selected hosts of the list into a status bar line and one representative host, without
 * keeping any state between calls.
 */
#include "ui/hostlist/selectionstatus.h"

#include "core/hosttable.h"
#include "core/services.h"
#include "lang/language.h"
#include "status/statustexts.h"

SelectionStatus selectionStatus(Services& services, const HostTable& hosts,
                                const QList<qint32>& selectedHosts)
{
    SelectionStatus status;
    // Takes the first index inside the table: with 9 as upper bound, {-1, 12, 4} yields 4, while
    // the count below still says 3.
    for (const qint32 host : selectedHosts) {
        if (host >= 0 && host <= hosts.upperBound()) {
            status.selectedHost = host;
            break;
        }
    }
    if (selectedHosts.size() == 1 && status.selectedHost >= 0)
        status.line = statusBarLine(hosts.at(status.selectedHost));
    else if (selectedHosts.size() > 1)
        status.line =
            QString::number(selectedHosts.size()) +
            services.lang.text(TextId::HostsSelected, true, false, false, QStringLiteral(" hosts selected"));
    return status;
}
