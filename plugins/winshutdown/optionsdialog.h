#pragma once

#include "shutdownoptions.h"

#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class SecretStore;

// The plug-in's options: the action, force, delay and comment, and on Linux
// the Windows account (user name, password kept in the secret store, and an
// authentication file for runs without one). OK stores them, Cancel and the
// title bar's close button store nothing.
class OptionsDialog : public QDialog
{
    Q_OBJECT
public:
    explicit OptionsDialog(SecretStore& secrets, QWidget* parent = nullptr);

    // Shows the dialog until OK or Cancel; true when OK stored the options.
    bool run();

private:
    QWidget* settingsPage();
    QWidget* aboutPage();
    void fill(const ShutdownOptions& options);
    // False (and the dialog stays open) when the password could not be stored.
    bool store();
    void acceptIfStored();

    SecretStore& m_secrets;
    QButtonGroup* m_mode = nullptr;
    QCheckBox* m_force = nullptr;
    QSpinBox* m_delay = nullptr;
    QLineEdit* m_comment = nullptr;
    QLineEdit* m_username = nullptr;
    QLineEdit* m_password = nullptr;
    QLineEdit* m_authFile = nullptr;
    QLabel* m_passwordState = nullptr;
};
