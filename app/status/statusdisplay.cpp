#include "status/statusdisplay.h"

#include "core/errorreport.h"
#include "core/eventcommand.h"
#include "core/hostinventory.h"
#include "core/logwriter.h"
#include "core/services.h"
#include "core/statetexts.h"
#include "persist/appsettings.h"
#include "status/statustexts.h"

StatusDisplay::StatusDisplay(Services& services, HostInventory& inventory, const AppSettings& settings,
                             QObject* parent)
    : QObject(parent), m_services(services), m_inventory(inventory), m_settings(settings)
{}

void StatusDisplay::RefreshStatus(bool bNoNotification)
{
    m_services.log.debug(QStringLiteral("frmWake::RefreshStatus() bNoNotification = ") +
                         (bNoNotification ? QStringLiteral("True") : QStringLiteral("False")));
    const HostTable& hosts = m_inventory.HostTable;
    try {
        for (qsizetype i = hosts.upperBound(); i >= 0; --i) {
            if (i <= hosts.upperBound())
                refreshHost(static_cast<qint32>(i), bNoNotification);
        }
        emit statusRefreshed();
        const qint32 selected = m_inventory.SelectedHost;
        if (selected >= 0 && selected <= hosts.upperBound())
            emit selectedHostStatusChanged(statusBarLine(hosts.at(selected)));
    } catch (...) {
        // The hosts below the failing one wait for the next pass.
        const ErrorDetails error = describeError(std::current_exception());
        m_services.log.warning(QStringLiteral("Error in frmWake.RefreshStatus(): ") + error.description +
                               QStringLiteral(" - ") + QString::number(error.number));
    }
}

void StatusDisplay::refreshHost(qint32 index, bool bNoNotification)
{
    HostTable& hosts = m_inventory.HostTable;
    HostRecord host = hosts.at(index);
    // The waiting texts count on every pass, changed or not.
    const QString waiting = waitingStatusText(m_services, host);
    if (!waiting.isNull())
        host.StatusText = waiting;
    if (host.State == host.PreviousState && !host.NeedsRedraw) {
        if (!waiting.isNull())
            hosts.store(index, host);
        return;
    }
    host.NeedsRedraw = false;
    const QString settled = settledStatusText(m_services, host);
    if (!settled.isNull())
        host.StatusText = settled;
    host.TooltipText = buildTooltip(m_services, hosts, index);
    hosts.store(index, host);

    emit hostIconChanged(index);
    emit hostStateTextChanged(index, fGetStatusAsString(m_services, host.State));
    if (host.State != host.PreviousState && !bNoNotification)
        HostStatusChanged(index);
    // Receivers of the signals run in between; write back only the one field, if the slot is still there.
    if (index <= hosts.upperBound()) {
        HostRecord reported = hosts.at(index);
        reported.PreviousState = host.State;
        hosts.store(index, reported);
    }
}

void StatusDisplay::HostStatusChanged(qint32 iHost)
{
    m_services.log.debug(QStringLiteral("modMain::HostStatusChanged() iHost = ") + QString::number(iHost));
    const HostTable& hosts = m_inventory.HostTable;
    if (iHost < 0 || iHost > hosts.upperBound())
        return;
    const HostRecord host = hosts.at(iHost);
    const QString sentence = stateChangeSentence(m_services, host);
    m_services.log.info(sentence);
    if (!m_startupComplete)
        return;

    if (!m_settings.EvtStateChange.isEmpty() && m_settings.bEvtStateChange) {
        fExecuteCommand(m_services, m_settings.EvtStateChange,
                        QVariantList{host.HostName, fGetStatusAsString(m_services, host.State),
                                     fGetStatusAsString(m_services, host.PreviousState), host.IPAddress,
                                     host.MACAddress});
    }
    if (m_settings.DisplayStateChangedNotification && host.NotifyOnStateChanges)
        emit notificationRequested(QStringLiteral("Quorvel"), sentence, InformationIcon, NotificationMs);
}
