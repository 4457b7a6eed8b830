#include "hostdialog.h"

#include "commandpresets.h"
#include "programrun.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
QString stepLine(const TestStep& step)
{
    switch (step.result) {
    case TestStep::Result::Passed:
        return QStringLiteral("✔ ") + step.text;
    case TestStep::Result::Failed:
        return QStringLiteral("✘ ") + step.text;
    case TestStep::Result::Note:
        return QStringLiteral("– ") + step.text;
    }
    return step.text;
}

// The box's text, or what it follows when left empty.
QString typedOr(const QLineEdit* edit, const QString& fallback, bool trim = true)
{
    const QString text = trim ? edit->text().trimmed() : edit->text();
    return text.trimmed().isEmpty() ? fallback : text;
}
} // namespace

SshHostDialog::SshHostDialog(const QString& hostName, const QVariantMap& details, QWidget* parent)
    : QDialog(parent), m_hostName(hostName), m_details(details), m_shared(SshPowerOptions::load())
{
    setWindowTitle(QStringLiteral("SSH settings of %1").arg(hostName));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    const SshPowerOptions own = SshPowerOptions::load(hostName);
    const QString probed = details.value(QStringLiteral("address")).toString();

    auto* connection = new QGroupBox(QStringLiteral("Connection (SSH key only)"));
    auto* connectionForm = new QFormLayout(connection);
    m_address = lineEdit("address", probed.isEmpty() ? QStringLiteral("the host's address") : probed);
    m_address->setToolTip(
        QStringLiteral("Empty: the address Quorvel checks the host at. Another address, or a "
                       "Host of your ~/.ssh/config."));
    m_user = lineEdit("user", m_shared.user.isEmpty() ? QStringLiteral("your user name on this computer")
                                                      : m_shared.user);
    m_port = lineEdit("port", m_shared.port.isEmpty() ? QStringLiteral("22") : m_shared.port);
    m_keyFile = lineEdit("keyFile", m_shared.keyFile.isEmpty()
                                        ? QStringLiteral("the SSH agent's keys and ssh's default keys")
                                        : m_shared.keyFile);
    // Only what differs from the plug-in's options is the host's own; the rest shows as placeholder.
    const auto ownOnly = [](const QString& value, const QString& shared) {
        return value == shared ? QString() : value;
    };
    m_address->setText(own.address);
    m_user->setText(ownOnly(own.user, m_shared.user));
    m_port->setText(ownOnly(own.port, m_shared.port));
    m_keyFile->setText(ownOnly(own.keyFile, m_shared.keyFile));
    connectionForm->addRow(QStringLiteral("Address:"), m_address);
    connectionForm->addRow(QStringLiteral("User:"), m_user);
    connectionForm->addRow(QStringLiteral("Port:"), m_port);
    connectionForm->addRow(QStringLiteral("Key file:"), m_keyFile);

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
    m_powerOff->setText(own.powerOffCommand);
    m_reboot->setText(own.rebootCommand);
    m_suspend->setText(own.suspendCommand);
    commandsForm->addRow(QStringLiteral("System:"), m_preset);
    commandsForm->addRow(QStringLiteral("Shut down:"), m_powerOff);
    commandsForm->addRow(QStringLiteral("Reboot:"), m_reboot);
    commandsForm->addRow(QStringLiteral("Suspend:"), m_suspend);
    connect(m_preset, &QComboBox::activated, this, &SshHostDialog::applyPreset);
    for (QLineEdit* edit : {m_powerOff, m_reboot, m_suspend})
        connect(edit, &QLineEdit::textEdited, this, &SshHostDialog::showMatchingPreset);
    showMatchingPreset();

    auto* check = new QGroupBox(QStringLiteral("Check"));
    auto* checkLayout = new QVBoxLayout(check);
    auto* buttonRow = new QHBoxLayout;
    m_testButton = new QPushButton(QStringLiteral("Test"));
    m_testButton->setObjectName(QStringLiteral("testButton"));
    m_testButton->setToolTip(
        QStringLiteral("Connects, checks the host key, logs in and runs a harmless command; "
                       "asks sudo whether the commands would run. Nothing is shut down."));
    m_trustButton = new QPushButton(QStringLiteral("Trust this host…"));
    m_trustButton->setObjectName(QStringLiteral("trustButton"));
    buttonRow->addWidget(m_testButton);
    buttonRow->addWidget(m_trustButton);
    buttonRow->addStretch();
    checkLayout->addLayout(buttonRow);
    // Plain text items: ssh's and the host's words are never read as markup.
    m_steps = new QListWidget;
    m_steps->setObjectName(QStringLiteral("steps"));
    m_steps->setWordWrap(true);
    m_steps->setTextElideMode(Qt::ElideNone);
    m_steps->setSelectionMode(QAbstractItemView::NoSelection);
    m_steps->setFocusPolicy(Qt::NoFocus);
    m_steps->setMinimumSize(560, m_steps->fontMetrics().lineSpacing() * 10);
    checkLayout->addWidget(m_steps);
    showSteps(
        {{TestStep::Result::Note, QStringLiteral("Test changes nothing on the host; Trust this host shows "
                                                 "the host's keys before it keeps them.")}});
    connect(m_testButton, &QPushButton::clicked, this, &SshHostDialog::test);
    m_trust = new TrustFlow(
        TrustFlow::questionBox(this),
        [this](const QString& text, bool failed) {
            showSteps({{failed ? TestStep::Result::Failed : TestStep::Result::Passed, text}});
        },
        this);
    connect(m_trustButton, &QPushButton::clicked, this, [this] {
        m_trustButton->setEnabled(false);
        m_trust->start(entered(), target(), [this] { m_trustButton->setEnabled(true); });
    });

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &SshHostDialog::acceptIfValid);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(connection);
    layout->addWidget(commands);
    layout->addWidget(check);
    layout->addWidget(buttons);
}

SshPowerOptions SshHostDialog::entered() const
{
    SshPowerOptions options = m_shared;
    options.address = m_address->text().trimmed();
    options.user = typedOr(m_user, m_shared.user);
    options.port = typedOr(m_port, m_shared.port);
    options.keyFile = typedOr(m_keyFile, m_shared.keyFile);
    // A command is kept as typed; an emptied box follows the plug-in's options.
    options.powerOffCommand = typedOr(m_powerOff, m_shared.powerOffCommand, false);
    options.rebootCommand = typedOr(m_reboot, m_shared.rebootCommand, false);
    options.suspendCommand = typedOr(m_suspend, m_shared.suspendCommand, false);
    return options;
}

SshTarget SshHostDialog::target() const
{
    return SshTarget::of(m_hostName, m_details, entered());
}

void SshHostDialog::test()
{
    const SshPowerOptions options = entered();
    const SshInvocation invocation = buildConnectionTest(options, target());
    if (!invocation.refusal.isEmpty()) {
        showTest({{TestStep::Result::Failed, QStringLiteral("Nothing was started: ") + invocation.refusal}});
        return;
    }
    showSteps({{TestStep::Result::Note, QStringLiteral("Connecting to %1…").arg(target().address)}});
    m_testButton->setEnabled(false);
    delete m_testRun;
    m_testRun = new ProgramRunner(this);
    m_testRun->start(invocation.program, invocation.arguments, invocation.limitMs,
                     [this, options, target = target(), limitMs = invocation.limitMs](const ProgramRun& run) {
                         m_testButton->setEnabled(true);
                         showTest(judgeConnectionTest(run, options, target, limitMs));
                     });
}

void SshHostDialog::showTest(const QList<TestStep>& steps)
{
    QList<TestStep> marked = steps;
    for (TestStep& step : marked)
        step.text = stepLine(step);
    showSteps(marked);
}

void SshHostDialog::showSteps(const QList<TestStep>& steps)
{
    m_steps->clear();
    for (const TestStep& step : steps) {
        auto* item = new QListWidgetItem(step.text, m_steps);
        if (step.result == TestStep::Result::Failed)
            item->setForeground(QColor(0xb0, 0x00, 0x20));
        else if (step.result == TestStep::Result::Note)
            item->setForeground(palette().color(QPalette::Disabled, QPalette::Text));
    }
}

void SshHostDialog::applyPreset(int index)
{
    if (index < 0 || index >= CommandPresetCount)
        return;
    m_powerOff->setText(QLatin1String(CommandPresets[index].powerOff));
    m_reboot->setText(QLatin1String(CommandPresets[index].reboot));
    m_suspend->setText(QLatin1String(CommandPresets[index].suspend));
}

void SshHostDialog::showMatchingPreset()
{
    m_preset->setCurrentIndex(matchingCommandPreset(m_powerOff->text(), m_reboot->text(), m_suspend->text()));
}

void SshHostDialog::acceptIfValid()
{
    const SshPowerOptions options = entered();
    for (const QString& refusal :
         {options.address.isEmpty() ? QString() : checkHostName(options.address), checkUserName(options.user),
          checkPort(options.port), checkKeyFile(options.keyFileExpanded())}) {
        if (!refusal.isEmpty()) {
            QMessageBox::warning(this, windowTitle(),
                                 QStringLiteral("The settings are not stored: ") + refusal +
                                     QLatin1Char('.'));
            return;
        }
    }
    options.saveForHost(m_hostName, m_shared);
    accept();
}
