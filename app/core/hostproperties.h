#pragma once

#include <QString>
#include <QStringList>

#include <functional>

struct HostInventory;
struct Services;

// What the host properties dialog (frmHostProperties) edits of one host,
// as typed.
struct HostPropertiesForm
{
    QString hostName;
    QString ipAddress;
    QString subnetMask;
    QString subnetAddress;
    QString macAddress;
    QString comment;
    QString groups;
    // Position in the connection list: Lan, W-Lan, USB, Bluetooth, VPN, Other.
    int connectionIndex = 0;
    bool isDynamicHost = false;
    bool notifyOnStateChanges = false;
    // The TCP ports checked besides the echo request, as typed ("22,3389,445").
    QString checkPorts;
    // The network interface the wake packets leave by, as typed; empty: the system chooses.
    QString networkInterface;
    // WakeMethod: the UDP datagram, the raw Ethernet frame or both.
    qint32 wakeMethod = 0;
    // Woken when another machine asks for its address while it sleeps.
    bool wakeOnDemand = false;
    // The SecureOn password as typed; only an edited box changes the stored one (empty: removed).
    QString secureOnPassword;
    bool secureOnEdited = false;
};

// The rules of the host properties dialog: the form of a host, the checks of
// OK, the subnet-address button, and OK writing the host at its slot, then
// saving and rebuilding the list.
class HostProperties
{
public:
    struct Hooks
    {
        // Saves both tables to the given hosts file.
        std::function<bool(const QString& path)> saveHostsFile;
        std::function<void()> refreshHostList;
        // Stores a card's SecureOn password in the secret store (the empty text removes it); false
        // with the reason when it could not.
        std::function<bool(const QString& macAddress, const QString& password, QString* error)> storeSecureOn;
    };

    HostProperties(Services& services, HostInventory& inventory);
    void setHooks(Hooks hooks) { m_hooks = std::move(hooks); }

    // The six entries of the connection list, translated.
    static QStringList connectionTexts(Services& services);
    static qint32 connectionTypeAt(int connectionIndex);
    // List position of a stored type; unknown types show as the first entry.
    static int connectionIndexOf(qint32 connectionType);

    HostPropertiesForm formOf(qint32 hostIndex) const;
    bool isValid(const HostPropertiesForm& form) const;
    // The labels (without ":") of the fields whose values OK refuses, in the dialog's order.
    QStringList invalidFields(const HostPropertiesForm& form) const;
    QString subnetAddress(const QString& ipAddress, const QString& subnetMask) const;

    // OK: -1 writes a new host at the end. Shows the invalid-input message and returns -1 when a
    // check fails; otherwise the written slot. `iconName` empty leaves IconFile as it is, or gives a host
    // without one the default icon, as loading the file would.
    qint32 commit(const HostPropertiesForm& form, qint32 currentHost, const QString& iconName);

    const HostInventory& inventory() const { return m_inventory; }

private:
    Services& m_services;
    HostInventory& m_inventory;
    Hooks m_hooks;
};
