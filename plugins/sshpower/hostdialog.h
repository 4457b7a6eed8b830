#pragma once

#include "connectiontest.h"
#include "dialogparts.h"

#include <QDialog>
#include <QVariantMap>

class ProgramRunner;
class QComboBox;
class QListWidget;
class QLineEdit;
class QPushButton;

// One host's SSH settings, opened from its properties: where ssh connects,
// the account and key, the commands (with the presets), and its own Test and
// Trust buttons. A box left empty follows the plug-in's options (shown as
// its placeholder); OK stores the host's own values under its name, so that
// they read back exactly, Cancel stores nothing.
class SshHostDialog : public QDialog
{
    Q_OBJECT
public:
    // `details` is the host's record as the properties hold it (commandDetails' keys).
    SshHostDialog(const QString& hostName, const QVariantMap& details, QWidget* parent = nullptr);

    void setConfirmation(TrustFlow::Confirmation confirm) { m_trust->setConfirmation(std::move(confirm)); }
    // The options as typed: the plug-in's under the host's own.
    SshPowerOptions entered() const;
    SshTarget target() const;

private:
    void test();
    void showTest(const QList<TestStep>& steps);
    // One line each; a failed step in red, a note in grey.
    void showSteps(const QList<TestStep>& steps);
    void applyPreset(int index);
    void showMatchingPreset();
    void acceptIfValid();

    QString m_hostName;
    QVariantMap m_details;
    SshPowerOptions m_shared;
    QLineEdit* m_address = nullptr;
    QLineEdit* m_user = nullptr;
    QLineEdit* m_port = nullptr;
    QLineEdit* m_keyFile = nullptr;
    QComboBox* m_preset = nullptr;
    QLineEdit* m_powerOff = nullptr;
    QLineEdit* m_reboot = nullptr;
    QLineEdit* m_suspend = nullptr;
    QPushButton* m_testButton = nullptr;
    QPushButton* m_trustButton = nullptr;
    QListWidget* m_steps = nullptr;
    TrustFlow* m_trust = nullptr;
    ProgramRunner* m_testRun = nullptr;
};
