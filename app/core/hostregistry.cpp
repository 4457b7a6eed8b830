#include "core/hostregistry.h"

#include "core/addressutils.h"
#include "core/errorreport.h"
#include "core/hostname.h"
#include "core/listseam.h"
#include "core/logwriter.h"
#include "core/services.h"
#include "core/zuvoerror.h"
#include "lang/language.h"

#include <algorithm>

namespace {
const QString NoMacAddress = QStringLiteral("No mac address");
} // namespace

HostRegistry::HostRegistry(HostInventory& inventory, Services& services)
    : m_inventory(inventory), m_services(services)
{}

void HostRegistry::addHost(HostRecord& host, bool overwrite)
{
    m_services.log.debug(QStringLiteral("modMain::fAddHost() hostName = ") + host.hostName);
    try {
        if (host.macAddress.isEmpty()) {
            host.macAddress = NoMacAddress;
        } else if (m_manufacturerLookup) {
            const QString maker = m_manufacturerLookup(host.macAddress);
            host.manufacturer =
                maker.isEmpty() ? m_services.lang.text(TextId::Unknown, QStringLiteral("Unknown")) : maker;
        }
        const bool ipv6 = isIpv6Address(host.ipAddress);
        if (host.ipAddress.isEmpty() || (!ipv6 && !isValidIpAddress(m_services, host.ipAddress, false)))
            host.ipAddress = QStringLiteral("0.0.0.0");
        // Woken, but not probed yet: the host's state would stay Offline without a word.
        if (ipv6)
            m_services.log.warning(QStringLiteral("%1: the IPv6 address %2 is woken, but this version probes "
                                                  "IPv4 hosts only; its state is not checked.")
                                       .arg(cleanHostName(host.hostName), host.ipAddress));
        host.hostName = cleanHostName(host.hostName);
        if (host.hostName.isEmpty())
            host.hostName = host.ipAddress;
        if (host.iconFile.isEmpty())
            host.iconFile = defaultIconFile();
        if (host.subnetMask.isEmpty())
            host.subnetMask = ipv6 ? QStringLiteral("255.255.255.255") // woken through ff02::1, no mask
                                   : guessSubnetMask(m_services, host.ipAddress);
        if (host.subnetAddress.isEmpty())
            host.subnetAddress = QStringLiteral("255.255.255.255");
        host.needsRedraw = true;

        ::HostTable& table = m_inventory.hostTable;
        const qint32 match = findHostByMac(host.macAddress);
        qsizetype slot;
        if (match < 0) {
            const qsizetype upper = table.upperBound();
            slot = upper + 1;
            if (upper == 0)
                slot = table.at(0).isBlank() ? 0 : 1;
            if (slot > upper)
                table.resize(slot + 1);
            m_inventory.hostCount = static_cast<qint32>(slot + 1);
        } else if (overwrite) {
            slot = match;
            ++m_replacedHosts;
        } else {
            return;
        }
        table.store(slot, host);
    } catch (...) {
        showErrorReport(m_services, QStringLiteral("AddHost()@1"), std::current_exception());
    }
}

bool HostRegistry::removeHost(qint32 hostIndex)
{
    m_services.log.debug(QStringLiteral("modMain::fRemoveHost() lHostIndex = ") + QString::number(hostIndex));
    // The step reached goes into the report, so a bad index shows as "RemoveHost()@2".
    int step = 1;
    try {
        ::HostTable& table = m_inventory.hostTable;
        const qsizetype upper = table.upperBound();
        step = 2;
        if (hostIndex < 0 || hostIndex > upper)
            throw ZuvoError(9, QStringLiteral("modMain"), QStringLiteral("Subscript out of range"));
        step = 3;
        // The table must keep one slot, so the last host is overwritten with a blank record
        // instead of removed.
        if (upper == 0) {
            table.reset(HostRecord{});
            m_inventory.hostCount = 0;
        } else {
            // Removing shifts every later host one index down.
            table.removeAt(hostIndex);
            // upper was read before the removal and equals the new size: of 5 slots with upper 4,
            // 4 remain.
            m_inventory.hostCount = static_cast<qint32>(upper);
        }
        return true;
    } catch (...) {
        showErrorReport(m_services, QStringLiteral("RemoveHost()@") + QString::number(step),
                        std::current_exception());
        return false;
    }
}

void HostRegistry::deleteHost(const QList<qint32>& selectedHostIndexes)
{
    m_services.log.debug(QStringLiteral("modMain::DeleteHost()"));
    try {
        // Removing from the highest index down keeps the lower indexes valid,
        // whatever the order of the list; a host with several items goes once.
        QList<qint32> indexes = selectedHostIndexes;
        // A selection of 2, 5, 2 becomes 5, 2, 2 and then 5, 2; std::unique drops only neighbours,
        // so it needs the sort.
        std::sort(indexes.begin(), indexes.end(), std::greater<>());
        indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
        for (const qint32 index : std::as_const(indexes)) {
            // Stale indexes are skipped here, since removeHost() would show an error report for
            // each.
            if (index >= 0 && index <= m_inventory.hostTable.upperBound())
                removeHost(index);
        }
        if (m_saveHostsFile)
            m_saveHostsFile(m_inventory.currentHostsFile);
        if (m_lists)
            m_lists->refreshHostList();
    } catch (...) {
        showErrorReport(m_services, QStringLiteral("DeleteHost()@0"), std::current_exception());
    }
}

void HostRegistry::clearHostList()
{
    m_services.log.debug(QStringLiteral("modMain::ClearHostList()"));
    HostRecord blank;
    blank.pingTime = QStringLiteral("0");
    m_inventory.hostTable.reset(blank);
    m_inventory.hostCount = 0;
}

void HostRegistry::clearGroupList()
{
    m_services.log.debug(QStringLiteral("modMain::ClearGroupList()"));
    m_inventory.groupTable = GroupTable{GroupRecord{}};
}

// -1 stands for "not found" as well as for a failed lookup, which has been reported by then.
qint32 HostRegistry::findHostByMac(const QString& mac)
{
    m_services.log.debug(QStringLiteral("modMain::fFindHostByMac() sMAC = ") + mac);
    try {
        return static_cast<qint32>(m_inventory.hostTable.indexOfMac(mac));
    } catch (...) {
        showErrorReport(m_services, QStringLiteral("FindHostByMac()@1"), std::current_exception());
        return -1;
    }
}

void HostRegistry::unselectHosts()
{
    m_services.log.debug(QStringLiteral("modMain::UnselectHosts()"));
    if (m_lists)
        m_lists->clearHostSelection();
}

void HostRegistry::reselectLastActiveGroups()
{
    m_services.log.debug(QStringLiteral("modMain::fReselectLastActiveGroups()"));
    const QStringList names = m_inventory.activeGroups.split(QLatin1Char(','));
    if (!m_lists)
        return;
    // Rows are positions in the rebuilt list, so the refresh precedes reading the entries; it also
    // happens when no group is active.
    m_lists->refreshGroupList(false);
    if (m_inventory.activeGroups.isEmpty())
        return;
    const QStringList entries = m_lists->groupEntries();
    QList<int> rows;
    for (const QString& name : names) {
        for (int row = 0; row < entries.size(); ++row) {
            if (entries.at(row) == name && !rows.contains(row))
                rows.append(row);
        }
    }
    m_lists->selectGroupEntries(rows);
}

qint32 hostIndexFromItemKey(const QString& key)
{
    bool ok = false;
    // "HOST12" gives 12; a bare "HOST" leaves an empty text, which toInt() rejects.
    const qint32 index = key.mid(4).toInt(&ok);
    return ok ? index : -1;
}
