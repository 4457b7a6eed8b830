#include "optionsdialog.h"

#include "commandpresets.h"
#include "dialogparts.h"
#include "sshinvocation.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

SshPowerOptionsDialog::SshPowerOptionsDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("ZUVO SSH Power Plugin Configuration"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    m_trust = new TrustFlow(
        TrustFlow::questionBox(this),
        [this](const QString& text, bool failed) { showTrustState(text, failed); }, this);
    auto* tabs = new QTabWidget;
    tabs->setObjectName(QStringLiteral("tabs"));
    tabs->addTab(settingsPage(), QStringLiteral("Settings"));
    tabs->addTab(hostKeysPage(), QStringLiteral("Host keys"));
    tabs->addTab(aboutPage(), QStringLiteral("About"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &SshPowerOptionsDialog::acceptIfValid);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs);
    layout->addWidget(buttons);
    fill(SshPowerOptions::load());
}

QWidget* SshPowerOptionsDialog::settingsPage()
{
    auto* page = new QWidget;
    auto* account = new QGroupBox(QStringLiteral("Login (SSH key only)"));
    auto* accountForm = new QFormLayout(account);
    m_user = lineEdit("user", QStringLiteral("your user name on this computer"));
    m_port = lineEdit("port", QStringLiteral("22"));
    m_keyFile = lineEdit("keyFile", QStringLiteral("the SSH agent's keys and ssh's default keys"));
    m_timeout = new QSpinBox;
    m_timeout->setObjectName(QStringLiteral("timeout"));
    m_timeout->setRange(1, SshPowerOptions::MaxTimeout);
    m_timeout->setSuffix(QStringLiteral(" s"));
    accountForm->addRow(QStringLiteral("User:"), m_user);
    accountForm->addRow(QStringLiteral("Port:"), m_port);
    accountForm->addRow(QStringLiteral("Key file:"), m_keyFile);
    accountForm->addRow(QStringLiteral("Time limit:"), m_timeout);

    auto* commands = new QGroupBox(QStringLiteral("Commands run on the host"));
    auto* commandsForm = new QFormLayout(commands);
    m_preset = new QComboBox;
    m_preset->setObjectName(QStringLiteral("preset"));
    for (const CommandPreset& preset : CommandPresets)
        m_preset->addItem(QLatin1String(preset.name));
    m_preset->addItem(QStringLiteral("Custom"));
    m_powerOff = lineEdit("powerOffCommand");
    m_reboot = lineEdit("rebootCommand");
    m_suspend = lineEdit("suspendCommand");
    commandsForm->addRow(QStringLiteral("System:"), m_preset);
    commandsForm->addRow(QStringLiteral("Shut down:"), m_powerOff);
    commandsForm->addRow(QStringLiteral("Reboot:"), m_reboot);
    commandsForm->addRow(QStringLiteral("Suspend:"), m_suspend);
    commandsForm->addRow(
        noteLabel(QStringLiteral("They run in the remote user's shell, exactly as written; "
                                 "sudo -n fails at once where sudo would ask for a password.")));
    connect(m_preset, &QComboBox::activated, this, &SshPowerOptionsDialog::applyPreset);
    for (QLineEdit* edit : {m_powerOff, m_reboot, m_suspend})
        connect(edit, &QLineEdit::textEdited, this, &SshPowerOptionsDialog::showMatchingPreset);

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(account);
    layout->addWidget(commands);
    layout->addStretch();
    return page;
}

QWidget* SshPowerOptionsDialog::hostKeysPage()
{
    auto* page = new QWidget;
    auto* file = new QGroupBox(QStringLiteral("Known hosts"));
    auto* fileForm = new QFormLayout(file);
    m_knownHostsFile = lineEdit("knownHostsFile", SshPowerOptions::defaultKnownHostsFile());
    m_knownHostsFile->setToolTip(SshPowerOptions::defaultKnownHostsFile());
    fileForm->addRow(QStringLiteral("File:"), m_knownHostsFile);
    fileForm->addRow(
        noteLabel(QStringLiteral("Only hosts whose keys are in this file (or in the system's "
                                 "/etc/ssh/ssh_known_hosts) are asked; an unknown or changed key "
                                 "is refused.")));

    auto* trust = new QGroupBox(QStringLiteral("Trust a host"));
    auto* trustLayout = new QVBoxLayout(trust);
    auto* trustForm = new QFormLayout;
    m_trustHost = lineEdit("trustHost", QStringLiteral("the host's IP address (or a name that resolves)"));
    m_trustMac = lineEdit("trustMac", QStringLiteral("as in the host's properties, e.g. 00:1A:2B:3C:4D:5E"));
    m_trustButton = new QPushButton(QStringLiteral("Trust this host…"));
    m_trustButton->setObjectName(QStringLiteral("trustButton"));
    connect(m_trustButton, &QPushButton::clicked, this, &SshPowerOptionsDialog::trustHost);
    trustForm->addRow(QStringLiteral("Address:"), m_trustHost);
    trustForm->addRow(QStringLiteral("MAC address:"), m_trustMac);
    trustLayout->addLayout(trustForm);
    trustLayout->addWidget(m_trustButton, 0, Qt::AlignRight);
    m_trustState = noteLabel(QStringLiteral("Fetches the host's keys (on the port of the settings) and shows "
                                            "their fingerprints; nothing is trusted before you confirm them. "
                                            "They are kept under the host's MAC address, so they stay the "
                                            "host's when DHCP gives it another address."));
    m_trustState->setObjectName(QStringLiteral("trustState"));
    m_trustState->setTextInteractionFlags(Qt::TextSelectableByMouse);
    trustLayout->addWidget(m_trustState);

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(file);
    layout->addWidget(trust);
    layout->addStretch();
    return page;
}

QWidget* SshPowerOptionsDialog::aboutPage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(noteLabel(QStringLiteral(
        "Shuts down, reboots or suspends Linux and macOS computers of your network from Quorvel. It runs "
        "OpenSSH's ssh with a key login (your SSH agent or the key file) and never asks for a password: "
        "give the remote user the right to run the commands without one, for example with this sudoers "
        "line (visudo -f /etc/sudoers.d/quorvel):")));
    auto* sudoers = noteLabel(QStringLiteral("me ALL=(root) NOPASSWD: /usr/bin/systemctl poweroff, "
                                             "/usr/bin/systemctl reboot, /usr/bin/systemctl suspend"));
    sudoers->setTextInteractionFlags(Qt::TextSelectableByMouse);
    sudoers->setStyleSheet(QStringLiteral("font-family: monospace"));
    layout->addWidget(sudoers);
    layout->addWidget(noteLabel(QStringLiteral(
        "Quorvel connects to the address it checks the host's state at (a dynamic host: its name), and "
        "keeps the host's keys under its MAC address. A host's own Address setting replaces the "
        "address, for example with a Host of your ~/.ssh/config.")));
    layout->addStretch();
    return page;
}

void SshPowerOptionsDialog::fill(const SshPowerOptions& options)
{
    m_user->setText(options.user);
    m_port->setText(options.port);
    m_keyFile->setText(options.keyFile);
    m_timeout->setValue(options.timeout);
    m_powerOff->setText(options.powerOffCommand);
    m_reboot->setText(options.rebootCommand);
    m_suspend->setText(options.suspendCommand);
    m_knownHostsFile->setText(options.knownHostsFile);
    showMatchingPreset();
}

void SshPowerOptionsDialog::applyPreset(int index)
{
    if (index < 0 || index >= CommandPresetCount)
        return;
    m_powerOff->setText(QLatin1String(CommandPresets[index].powerOff));
    m_reboot->setText(QLatin1String(CommandPresets[index].reboot));
    m_suspend->setText(QLatin1String(CommandPresets[index].suspend));
}

void SshPowerOptionsDialog::showMatchingPreset()
{
    m_preset->setCurrentIndex(matchingCommandPreset(m_powerOff->text(), m_reboot->text(), m_suspend->text()));
}

SshPowerOptions SshPowerOptionsDialog::entered() const
{
    SshPowerOptions options;
    options.user = m_user->text().trimmed();
    options.port = m_port->text().trimmed();
    options.keyFile = m_keyFile->text().trimmed();
    options.timeout = m_timeout->value();
    // An emptied command box keeps the default command; a command is stored as it was typed.
    const SshPowerOptions defaults;
    const auto commandOr = [](const QLineEdit* edit, const QString& fallback) {
        const QString text = edit->text();
        return text.trimmed().isEmpty() ? fallback : text;
    };
    options.powerOffCommand = commandOr(m_powerOff, defaults.powerOffCommand);
    options.rebootCommand = commandOr(m_reboot, defaults.rebootCommand);
    options.suspendCommand = commandOr(m_suspend, defaults.suspendCommand);
    options.knownHostsFile = m_knownHostsFile->text().trimmed();
    return options;
}

void SshPowerOptionsDialog::trustHost()
{
    const QString address = m_trustHost->text().trimmed();
    const SshPowerOptions options = entered();
    m_trustButton->setEnabled(false);
    m_trust->start(options,
                   SshTarget::of(address, {{QStringLiteral("mac"), m_trustMac->text().trimmed()}}, options),
                   [this] { m_trustButton->setEnabled(true); });
}

// Colours the text red for a failure. The empty style sheet in the other case is needed to take
// away the red of an earlier one. A refusal by the user is not shown as a failure.
void SshPowerOptionsDialog::showTrustState(const QString& text, bool failed)
{
    m_trustState->setText(text);
    m_trustState->setStyleSheet(failed ? QStringLiteral("color: #b00020") : QString());
}

bool SshPowerOptionsDialog::run()
{
    // The dialog's own OK path reaches accept() only after saving, so Accepted means that the
    // options were stored.
    return exec() == QDialog::Accepted;
}

// Shows the first refusal in the order of the list and returns without closing, so the user can
// correct the boxes, which keep their text. The commands are not among the checks.
void SshPowerOptionsDialog::acceptIfValid()
{
    const SshPowerOptions options = entered();
    for (const QString& refusal :
         {checkUserName(options.user), checkPort(options.port), checkKeyFile(options.keyFile),
          checkSshPath(QStringLiteral("known-hosts file"), options.knownHostsFile)}) {
        if (!refusal.isEmpty()) {
            QMessageBox::warning(this, windowTitle(),
                                 QStringLiteral("The options are not stored: ") + refusal + QLatin1Char('.'));
            return;
        }
    }
    // Saving comes before accept(), so the new options are already stored when run() returns to
    // its caller.
    options.save();
    accept();
}
