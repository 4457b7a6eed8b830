/*
 * Stands in for a shutdown plug-in: both requests log a debug line and a warning, then report
 * failure in their own form, false for a host and 0 for a group.
 */
#include "shell/noshutdownplugin.h"

#include "core/hostinventory.h"
#include "core/logwriter.h"
#include "core/services.h"

NoShutdownPlugin::NoShutdownPlugin(Services& services, const HostInventory& inventory)
    : m_services(services), m_inventory(inventory)
{}

bool NoShutdownPlugin::ShutdownHost(qint32 lIndex, bool)
{
    m_services.log.debug(QStringLiteral("frmWake::ShutdownHost() lIndex = ") + QString::number(lIndex));
    // The upper bound is itself a valid index. An index outside the table is logged as a number,
    // so a bad request cannot read past the table.
    const QString name = lIndex >= 0 && lIndex <= m_inventory.HostTable.upperBound()
                             ? m_inventory.HostTable.at(lIndex).HostName
                             : QString::number(lIndex);
    m_services.log.warning(
        QStringLiteral("No shutdown plug-in is available; %1 is not shut down.").arg(name));
    return false;
}

qint32 NoShutdownPlugin::ShutdownGroupByName(const QString& sGroup, bool)
{
    m_services.log.debug(QStringLiteral("frmShutdown::ShutdownGroupByName() sGroup = ") + sGroup);
    m_services.log.warning(
        QStringLiteral("No shutdown plug-in is available; the group %1 is not shut down.").arg(sGroup));
    return 0;
}
