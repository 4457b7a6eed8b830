#include "status/statusdisplay.h"

#include "core/errorreport.h"
#include "core/eventcommand.h"
#include "core/hostinventory.h"
#include "core/logwriter.h"
#include "core/services.h"
#include "core/statetexts.h"
#include "settings/appsettings.h"
#include "status/statustexts.h"

StatusDisplay::StatusDisplay(Services& services, HostInventory& inventory, const AppSettings& settings,
                             QObject* parent)
    : QObject(parent), m_services(services), m_inventory(inventory), m_settings(settings)
{}

void StatusDisplay::refreshStatus(bool noNotification)
{
    m_services.log.debug(QStringLiteral("frmWake::RefreshStatus() bNoNotification = ") +
                         (noNotification ? QStringLiteral("True") : QStringLiteral("False")));
    const HostTable& hosts = m_inventory.hostTable;
    try {
        // The bound is read again for each row, since receivers of the previous row's signals may
        // have shortened the table.
        for (qsizetype i = hosts.upperBound(); i >= 0; --i) {
            if (i <= hosts.upperBound())
                refreshHost(static_cast<qint32>(i), noNotification);
        }
        emit statusRefreshed();
        const qint32 selected = m_inventory.selectedHost;
        if (selected >= 0 && selected <= hosts.upperBound())
            emit selectedHostStatusChanged(statusBarLine(hosts.at(selected)));
    } catch (...) {
        // The hosts below the failing one wait for the next pass.
        const ErrorDetails error = describeError(std::current_exception());
        m_services.log.warning(QStringLiteral("Error in frmWake.RefreshStatus(): ") + error.description +
                               QStringLiteral(" - ") + QString::number(error.number));
    }
}

void StatusDisplay::refreshHost(qint32 index, bool noNotification)
{
    HostTable& hosts = m_inventory.hostTable;
    HostRecord host = hosts.at(index);
    // The waiting texts count on every pass, changed or not.
    const QString waiting = waitingStatusText(m_services, host);
    if (!waiting.isNull())
        host.statusText = waiting;
    if (host.state == host.previousState && !host.needsRedraw) {
        if (!waiting.isNull())
            hosts.store(index, host);
        return;
    }
    host.needsRedraw = false;
    const QString settled = settledStatusText(m_services, host);
    if (!settled.isNull())
        host.statusText = settled;
    host.tooltipText = buildTooltip(m_services, hosts, index, m_inventory.wakeOnDemandWatched);
    hosts.store(index, host);

    emit hostIconChanged(index);
    emit hostStateTextChanged(index, hostStateText(m_services, host, m_inventory.wakeOnDemandWatched));
    if (host.state != host.previousState && !noNotification)
        hostStatusChanged(index);
    // Receivers of the signals run in between; write back only the one field, if the slot is still there.
    if (index <= hosts.upperBound()) {
        HostRecord reported = hosts.at(index);
        reported.previousState = host.state;
        hosts.store(index, reported);
    }
}

void StatusDisplay::hostStatusChanged(qint32 hostIndex)
{
    m_services.log.debug(QStringLiteral("modMain::HostStatusChanged() iHost = ") +
                         QString::number(hostIndex));
    const HostTable& hosts = m_inventory.hostTable;
    if (hostIndex < 0 || hostIndex > hosts.upperBound())
        return;
    // A copy, so the sentence, the signal and the command's arguments agree even if a receiver
    // changes the table.
    const HostRecord host = hosts.at(hostIndex);
    const QString sentence = stateChangeSentence(m_services, host);
    m_services.log.info(sentence);
    if (!m_startupComplete)
        return;
    emit hostStateChangeReported(host);

    // The command gets, in this order: host name, new state, previous state, IP address and MAC
    // address.
    if (!m_settings.eventOnStateChange.isEmpty() && m_settings.runEventOnStateChange) {
        fExecuteCommand(m_services, m_settings.eventOnStateChange,
                        QVariantList{host.hostName, stateText(m_services, host.state),
                                     stateText(m_services, host.previousState), host.ipAddress,
                                     host.macAddress});
    }
    // Both the general setting and the host's own flag must be on for a balloon.
    if (m_settings.displayStateChangedNotification && host.notifyOnStateChanges)
        emit notificationRequested(QStringLiteral("Quorvel"), sentence, InformationIcon, NotificationMs);
}
