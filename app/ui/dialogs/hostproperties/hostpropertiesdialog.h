#pragma once

#include "core/hostproperties.h"
#include "core/iconchooser.h"
#include "ui/dialogs/common/dialogframe.h"

#include <functional>

class HistoryStore;
class HostHistoryPanel;
class HostPictures;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
struct Services;

// The host properties dialog (frmHostProperties): shows and collects one
// host; HostProperties checks and writes it.
class HostPropertiesDialog : public DialogFrame
{
    Q_OBJECT
public:
    HostPropertiesDialog(Services& services, HostProperties& rules, const HostPictures& pictures,
                         bool failSafe, QWidget* parent = nullptr);

    // -1 while a new host is being created and after the dialog closes.
    qint32 currentHost() const { return m_currentHost; }
    IconChooser& icons() { return m_icons; }

    void retranslate();
    // openNewHostDialog's filling: empty name, addresses and information line for a new host.
    void prepareNewHost();
    // openHostPropertiesDialog's filling.
    void prepareHost(qint32 hostIndex, const QString& itemText);
    // The current host's list picture and status text; the status pass calls it.
    void refreshPropertiesDialog();
    void updateIconPreview();
    // The current host's timeline and recent wakes, below the form (made on first use).
    void showHistory(Services& services, const HistoryStore& store);

    HostPropertiesForm form() const;
    void setForm(const HostPropertiesForm& form);

    QLineEdit* hostNameEdit;
    QLineEdit* ipAddressEdit;
    QLineEdit* subnetMaskEdit;
    QLineEdit* subnetAddressEdit;
    QLineEdit* macAddressEdit;
    QLineEdit* commentEdit;
    QLineEdit* groupsEdit;
    QComboBox* connectionCombo;
    QCheckBox* dynamicIpCheckBox;
    QCheckBox* showNotificationCheckBox;
    QLabel* iconPreviewPicture;
    QLabel* iconNameLabel;
    QToolButton* iconUpButton;
    QToolButton* iconDownButton;
    QToolButton* calculateSubnetButton;
    QLabel* hostIconPicture;
    QLabel* infoLabel;

    // The TCP ports checked besides the echo request.
    QLineEdit* checkPortsEdit() const { return m_checkPorts; }
    // The SecureOn password box: never filled with the stored password, only told whether there is one.
    QLineEdit* secureOnEdit() const { return m_secureOn; }
    // The network interface the wake packets leave by: this machine's interfaces to choose from, or typed.
    QComboBox* networkInterfaceCombo() const { return m_networkInterface; }
    // UDP broadcast, raw Ethernet or both, in the order of WakeMethod.
    QComboBox* wakeMethodCombo() const { return m_wakeMethod; }
    QCheckBox* wakeOnDemandCheckBox() const { return m_wakeOnDemand; }
    void showSecureOnStored(bool stored);

    // "SSH settings…" opens the shutdown plug-in's settings of the host as typed (name, address it is
    // checked at, MAC address); hidden while unset.
    using PowerSettings =
        std::function<void(const QString& name, const QString& address, const QString& mac)>;
    void setPowerSettingsHook(PowerSettings open);
    QPushButton* powerSettingsButton() const { return m_powerSettings; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void fillNetworkInterfaces();
    void confirm();
    void cancel();
    void calculateSubnetAddress();

    Services& m_services;
    HostProperties& m_rules;
    const HostPictures& m_pictures;
    IconChooser m_icons;
    qint32 m_currentHost = -1;
    HostHistoryPanel* m_history = nullptr;
    QLabel* m_labels[13] = {};
    QLineEdit* m_checkPorts;
    QLineEdit* m_secureOn;
    QComboBox* m_networkInterface;
    QPushButton* m_powerSettings;
    QComboBox* m_wakeMethod;
    QCheckBox* m_wakeOnDemand;
    PowerSettings m_openPowerSettings;
    bool m_secureOnEdited = false;
    bool m_secureOnStored = false;
    // The dialog stays in its built-in texts.
    bool m_failSafe = false;
};
