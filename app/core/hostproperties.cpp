#include "core/hostproperties.h"

#include "core/addressutils.h"
#include "core/checkports.h"
#include "core/hostinventory.h"
#include "core/hostname.h"
#include "core/interfacename.h"
#include "core/logwriter.h"
#include "core/secureon.h"
#include "core/services.h"
#include "core/userprompts.h"
#include "lang/language.h"

namespace {
// Same order as the texts of connectionTexts(), because a list position indexes both; a new type
// needs an entry at the same place in each.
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
    return {lang.text(TextId::ConnectionLan, QStringLiteral("Lan")),
            lang.text(TextId::ConnectionWLan, QStringLiteral("W-Lan")),
            lang.text(TextId::ConnectionUsb, QStringLiteral("USB")),
            lang.text(TextId::ConnectionBluetooth, QStringLiteral("Bluetooth")),
            lang.text(TextId::ConnectionVpn, QStringLiteral("VPN")),
            lang.text(TextId::ConnectionOther, QStringLiteral("Other"))};
}

qint32 HostProperties::connectionTypeAt(int connectionIndex)
{
    // The array has six entries, so 0 to 5 are positions, and -1 or 6 falls back to ConnectionLan.
    if (connectionIndex < 0 || connectionIndex >= int(std::size(ConnectionTypes)))
        return ConnectionLan;
    return ConnectionTypes[connectionIndex];
}

// An unknown type gives 0, so committing that form unchanged stores ConnectionLan.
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
    const HostRecord& host = m_inventory.hostTable.at(hostIndex);
    HostPropertiesForm form;
    form.hostName = host.hostName;
    form.ipAddress = host.ipAddress;
    form.subnetMask = host.subnetMask;
    form.subnetAddress = host.subnetAddress;
    form.macAddress = host.macAddress;
    form.comment = host.comment;
    form.groups = host.groups;
    form.connectionIndex = connectionIndexOf(host.connectionType);
    form.isDynamicHost = host.isDynamicHost;
    form.notifyOnStateChanges = host.notifyOnStateChanges;
    form.checkPorts = formatCheckPorts(host.checkPorts);
    form.networkInterface = host.networkInterface;
    form.wakeMethod = host.wakeMethod;
    form.wakeOnDemand = host.wakeOnDemand;
    return form;
}

bool HostProperties::isValid(const HostPropertiesForm& form) const
{
    return invalidFields(form).isEmpty();
}

QStringList HostProperties::invalidFields(const HostPropertiesForm& form) const
{
    const Language& lang = m_services.lang;
    const auto label = [&lang](TextId id, const char* english) {
        QString text = lang.text(id, QString::fromUtf8(english)).trimmed();
        if (text.endsWith(QLatin1Char(':')))
            text.chop(1);
        return text;
    };
    QStringList fields;
    if (form.hostName.isEmpty())
        fields << label(TextId::HostNameLabel, "Host Name:");
    if (!form.isDynamicHost && !isValidIpAddress(m_services, form.ipAddress, false))
        fields << label(TextId::IpAddressLabel, "IP Address:");
    if (!isValidIpAddress(m_services, form.subnetMask, true))
        fields << label(TextId::SubnetMaskLabel, "Subnet Mask:");
    if (form.macAddress.size() != MacAddressLength)
        fields << label(TextId::MacAddressLabel, "MAC Address:");
    CheckPortList ports;
    if (!parseCheckPorts(form.checkPorts, ports))
        fields << label(TextId::CheckPortsLabel, "TCP check ports:");
    QByteArray password;
    if (form.secureOnEdited && !parseSecureOnPassword(form.secureOnPassword, password))
        fields << label(TextId::SecureOnLabel, "SecureOn password:");
    if (!isValidInterfaceName(form.networkInterface.trimmed()))
        fields << label(TextId::NetworkInterfaceLabel, "Network interface:");
    return fields;
}

QString HostProperties::subnetAddress(const QString& ipAddress, const QString& subnetMask) const
{
    return subnetAddressOf(m_services, ipAddress, subnetMask);
}

qint32 HostProperties::commit(const HostPropertiesForm& form, qint32 currentHost, const QString& iconName)
{
    const QStringList invalid = invalidFields(form);
    if (!invalid.isEmpty()) {
        // Named, so that the user need not guess which of a dozen fields it was.
        const Language& lang = m_services.lang;
        m_services.prompts.showMessage(
            UserPrompts::Icon::Critical, QStringLiteral("Error"),
            lang.text(TextId::InvalidHostInformation,
                      QStringLiteral("The host information you entered is invalid!")) +
                QLatin1Char('\n') +
                lang.text(TextId::CheckTheseFields, QStringLiteral("Please check: %1"))
                    .arg(invalid.join(QStringLiteral(", "))));
        return -1;
    }
    // The password goes to the secret store first: a host whose password was not kept is not written.
    if (form.secureOnEdited && m_hooks.storeSecureOn) {
        QString error;
        if (!m_hooks.storeSecureOn(form.macAddress, form.secureOnPassword, &error)) {
            m_services.prompts.showMessage(UserPrompts::Icon::Critical, QStringLiteral("Error"), error);
            return -1;
        }
    }
    qint32 index = currentHost;
    if (index < 0 || index > m_inventory.hostTable.upperBound()) {
        // A new host goes behind the last one; an empty table's blank slot is reused.
        index = m_inventory.hostCount;
        m_inventory.hostCount += 1;
        if (m_inventory.hostTable.size() < m_inventory.hostCount)
            m_inventory.hostTable.resize(m_inventory.hostCount);
        m_inventory.hostTable[index] = HostRecord{};
    }
    HostRecord& host = m_inventory.hostTable[index];
    host.hostName = cleanHostName(form.hostName);
    host.ipAddress = form.ipAddress;
    host.macAddress = form.macAddress;
    host.comment = form.comment;
    host.subnetAddress = form.subnetAddress;
    host.subnetMask = form.subnetMask;
    host.groups = form.groups;
    host.connectionType = connectionTypeAt(form.connectionIndex);
    host.isDynamicHost = form.isDynamicHost;
    host.notifyOnStateChanges = form.notifyOnStateChanges;
    parseCheckPorts(form.checkPorts, host.checkPorts); // checked above
    host.networkInterface = form.networkInterface.trimmed();
    host.wakeMethod = form.wakeMethod;
    host.wakeOnDemand = form.wakeOnDemand;
    host.needsRedraw = true;
    if (!iconName.isEmpty())
        host.iconFile = iconName;
    else if (host.iconFile.isEmpty())
        host.iconFile = defaultIconFile();
    if (m_hooks.saveHostsFile)
        m_hooks.saveHostsFile(m_inventory.currentHostsFile);
    if (m_hooks.refreshHostList)
        m_hooks.refreshHostList();
    return index;
}
