#pragma once

#include "dialogparts.h"
#include "sshpoweroptions.h"

#include <QDialog>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

// The plug-in's options: the account and key, the commands of the actions
// (with presets for Linux with systemd and for macOS), and the host keys it
// trusts. "Trust this host" fetches a host's keys without blocking the
// window, shows their fingerprints and adds them to the known-hosts file,
// under the host's MAC address, only when the user confirms. OK stores the
// options, Cancel stores nothing (a host key trusted meanwhile stays trusted).
class SshPowerOptionsDialog : public QDialog
{
    Q_OBJECT
public:
    using Confirmation = TrustFlow::Confirmation;

    explicit SshPowerOptionsDialog(QWidget* parent = nullptr);

    // Replaces the question box (for tests, which answer it themselves).
    void setConfirmation(Confirmation confirm) { m_trust->setConfirmation(std::move(confirm)); }
    // Shows the dialog until OK or Cancel; true when OK stored the options.
    bool run();

private:
    QWidget* settingsPage();
    QWidget* hostKeysPage();
    QWidget* aboutPage();
    void fill(const SshPowerOptions& options);
    SshPowerOptions entered() const;
    void trustHost();
    void applyPreset(int index);
    void showMatchingPreset();
    void showTrustState(const QString& text, bool failed);
    void acceptIfValid();

    TrustFlow* m_trust = nullptr;
    QLineEdit* m_user = nullptr;
    QLineEdit* m_port = nullptr;
    QLineEdit* m_keyFile = nullptr;
    QSpinBox* m_timeout = nullptr;
    QLineEdit* m_powerOff = nullptr;
    QLineEdit* m_reboot = nullptr;
    QLineEdit* m_suspend = nullptr;
    QLineEdit* m_knownHostsFile = nullptr;
    QComboBox* m_preset = nullptr;
    QLineEdit* m_trustHost = nullptr;
    QLineEdit* m_trustMac = nullptr;
    QPushButton* m_trustButton = nullptr;
    QLabel* m_trustState = nullptr;
};
