#include "core/hostproperties.h"

#include "core/addressutils.h"
#include "core/hostinventory.h"
#include "core/hostname.h"
#include "core/logwriter.h"
#include "core/services.h"
#include "core/userprompts.h"
#include "lang/language.h"

namespace {
constexpr qint32 ConnectionTypes[] = {ConnectionLan,       ConnectionWLan, ConnectionUsb,
                                      ConnectionBluetooth, ConnectionVpn,  ConnectionOther};
constexpr int MacAddressLength = 17;
} // namespace

HostProperties::HostProperties(Services& services, HostInventory& inventory)
    : m_services(services), m_inventory(inventory)
{}

QStringList HostProperties::connectionTexts(Services& services)
{
    const Language& lang = services.lang;
    return {lang.fGetText(228, QStringLiteral("Lan")), lang.fGetText(229, QStringLiteral("W-Lan")),
            lang.fGetText(230, QStringLiteral("USB")), lang.fGetText(231, QStringLiteral("Bluetooth")),
            lang.fGetText(232, QStringLiteral("VPN")), lang.fGetText(267, QStringLiteral("Other"))};
}

qint32 HostProperties::connectionTypeAt(int connectionIndex)
{
    if (connectionIndex < 0 || connectionIndex >= int(std::size(ConnectionTypes)))
        return ConnectionLan;
    return ConnectionTypes[connectionIndex];
}

int HostProperties::connectionIndexOf(qint32 connectionType)
{
    for (int i = 0; i < int(std::size(ConnectionTypes)); ++i) {
        if (ConnectionTypes[i] == connectionType)
            return i;
    }
    return 0;
}

HostPropertiesForm HostProperties::formOf(qint32 hostIndex) const
{
    const HostRecord& host = m_inventory.HostTable.at(hostIndex);
    HostPropertiesForm form;
    form.HostName = host.HostName;
    form.IPAddress = host.IPAddress;
    form.SubnetMask = host.SubnetMask;
    form.SubnetAddress = host.SubnetAddress;
    form.MACAddress = host.MACAddress;
    form.Comment = host.Comment;
    form.Groups = host.Groups;
    form.connectionIndex = connectionIndexOf(host.ConnectionType);
    form.IsDynamicHost = host.IsDynamicHost;
    form.NotifyOnStateChanges = host.NotifyOnStateChanges;
    return form;
}

bool HostProperties::isValid(const HostPropertiesForm& form) const
{
    return form.MACAddress.size() == MacAddressLength && !form.HostName.isEmpty() &&
           IsValidIp(m_services, form.SubnetMask, true) &&
           (form.IsDynamicHost || IsValidIp(m_services, form.IPAddress, false));
}

QString HostProperties::subnetAddress(const QString& ipAddress, const QString& subnetMask) const
{
    return fGetSubnetAddress(m_services, ipAddress, subnetMask);
}

qint32 HostProperties::commit(const HostPropertiesForm& form, qint32 currentHost, const QString& iconName)
{
    if (!isValid(form)) {
        m_services.prompts.showMessage(
            UserPrompts::Icon::Critical, QStringLiteral("Error"),
            m_services.lang.fGetText(239, QStringLiteral("The host information you entered is invalid!")));
        return -1;
    }
    qint32 index = currentHost;
    if (index < 0 || index > m_inventory.HostTable.upperBound()) {
        // A new host goes behind the last one; an empty table's blank slot is reused.
        index = m_inventory.HostCount;
        m_inventory.HostCount += 1;
        if (m_inventory.HostTable.size() < m_inventory.HostCount)
            m_inventory.HostTable.resize(m_inventory.HostCount);
        m_inventory.HostTable[index] = HostRecord{};
    }
    HostRecord& host = m_inventory.HostTable[index];
    host.HostName = cleanHostName(form.HostName);
    host.IPAddress = form.IPAddress;
    host.MACAddress = form.MACAddress;
    host.Comment = form.Comment;
    host.SubnetAddress = form.SubnetAddress;
    host.SubnetMask = form.SubnetMask;
    host.Groups = form.Groups;
    host.ConnectionType = connectionTypeAt(form.connectionIndex);
    host.IsDynamicHost = form.IsDynamicHost;
    host.NotifyOnStateChanges = form.NotifyOnStateChanges;
    host.NeedsRedraw = true;
    if (!iconName.isEmpty())
        host.IconFile = iconName;
    else if (host.IconFile.isEmpty())
        host.IconFile = defaultIconFile();
    if (m_hooks.saveHostsFile)
        m_hooks.saveHostsFile(m_inventory.CurrentHostsFile);
    if (m_hooks.refreshHostList)
        m_hooks.refreshHostList();
    return index;
}
