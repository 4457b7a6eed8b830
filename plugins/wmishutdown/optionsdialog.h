#pragma once

#include "wmioptions.h"

#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class SecretStore;

// "ZUVO WMI Shutdown Plugin Configuration": the security mode with the stored user name and
// password, the action, and where the hosts' WinRM listeners are (port, CA file). OK stores them,
// the password only into the secret store and only when it was edited; Cancel and the title bar's
// close button store nothing.
class WmiOptionsDialog : public QDialog
{
    Q_OBJECT
public:
    explicit WmiOptionsDialog(SecretStore& secrets, QWidget* parent = nullptr);

    // Shows the dialog until OK or Cancel; true when OK stored the options.
    bool run();

private:
    QWidget* settingsPage();
    QWidget* aboutPage();
    void fill(const WmiOptions& options);
    void showPasswordState();
    void chooseCaFile();
    // False (and the dialog stays open, with a message) when something could not be stored.
    bool store();

    SecretStore& m_secrets;
    QButtonGroup* m_security = nullptr;
    QLineEdit* m_username = nullptr;
    QLineEdit* m_password = nullptr;
    QLabel* m_passwordState = nullptr;
    QButtonGroup* m_mode = nullptr;
    QCheckBox* m_force = nullptr;
    QSpinBox* m_port = nullptr;
    QLineEdit* m_caFile = nullptr;
};
