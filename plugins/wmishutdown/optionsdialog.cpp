/*
 * Shows the plug-in's options in a window with two tabs and writes them back on OK. The
 * constructor builds the pages, whose widgets the other methods reach through members, and then
 * fills them from the stored options. On OK, store() checks the input, passes a typed password to
 * the secret store and saves the rest; the window closes only if that succeeds. The password
 * itself is not loaded into its box: showPasswordState() just tells whether one is stored for the
 * user name shown.
 */
#include "optionsdialog.h"

#include "passwordedit.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
// Blocks until the message is closed. The texts can contain a path or an answer of the secret
// store, so they are shown without markup.
void warn(QWidget* parent, const QString& text)
{
    QMessageBox box(QMessageBox::Warning, parent->windowTitle(), text, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}
} // namespace

// `secrets` is kept as a reference and has to outlive the dialog.
WmiOptionsDialog::WmiOptionsDialog(SecretStore& secrets, QWidget* parent)
    : QDialog(parent), m_secrets(secrets)
{
    setWindowTitle(QStringLiteral("ZUVO WMI Shutdown Plugin Configuration"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto* tabs = new QTabWidget;
    tabs->addTab(settingsPage(), QStringLiteral("Settings"));
    tabs->addTab(aboutPage(), QStringLiteral("About"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    // A refused store() leaves the window open with the input intact, so the user can correct it.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (store())
            accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Adding the tabs to this layout makes them children of the dialog. The label search below
    // depends on that: done earlier, it would not find the labels on the pages.
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // User names, files and the secret store's answers are shown as they are, never as markup.
    for (QLabel* label : findChildren<QLabel*>())
        label->setTextFormat(Qt::PlainText);
    // Comes after both pages are built, since it writes to the widgets that settingsPage()
    // creates.
    fill(WmiOptions::load());
}

QWidget* WmiOptionsDialog::settingsPage()
{
    auto* security = new QGroupBox(QStringLiteral("Security"));
    auto* securityLayout = new QVBoxLayout(security);
    m_security = new QButtonGroup(this);
    // The position in this list becomes the button's id, which fill() looks up and store() saves
    // as securityMode. Reordering the texts would therefore change the meaning of stored settings.
    const QStringList securityModes{QStringLiteral("Do not use username and password"),
                                    QStringLiteral("Ask for username and password everytime "),
                                    QStringLiteral("Use the following username and password")};
    for (int i = 0; i < securityModes.size(); ++i) {
        auto* button = new QRadioButton(securityModes.at(i));
        m_security->addButton(button, i);
        securityLayout->addWidget(button);
    }
    m_username = new QLineEdit;
    m_username->setObjectName(QStringLiteral("username"));
    m_password = new QLineEdit;
    m_password->setObjectName(QStringLiteral("password"));
    m_password->setEchoMode(QLineEdit::Password);
    m_passwordState = new QLabel;
    m_passwordState->setObjectName(QStringLiteral("passwordState"));
    m_passwordState->setWordWrap(true);
    // One widget holds the name, the password and the state line, so a single setEnabled()
    // switches all of them. fill() reaches it as the parent of m_username, which has to stay a
    // direct child.
    auto* account = new QWidget;
    auto* accountForm = new QFormLayout(account);
    accountForm->setContentsMargins(20, 0, 0, 0);
    accountForm->addRow(QStringLiteral("Username:"), m_username);
    accountForm->addRow(QStringLiteral("Password:"), m_password);
    accountForm->addRow(QString(), m_passwordState);
    securityLayout->addWidget(account);
    // idToggled comes for the button switched off as well as for the one switched on, so the
    // handler asks the group which button is checked now instead of using the signal's arguments.
    connect(m_security, &QButtonGroup::idToggled, account, [this, account] {
        account->setEnabled(m_security->checkedId() == WmiOptions::StoredCredentials);
    });
    // editingFinished comes on Enter or when the box loses the focus, so the secret store is asked
    // about a finished name and not after each letter.
    connect(m_username, &QLineEdit::editingFinished, this, &WmiOptionsDialog::showPasswordState);

    auto* action = new QGroupBox(QStringLiteral("Action"));
    auto* actionLayout = new QVBoxLayout(action);
    m_mode = new QButtonGroup(this);
    // As with the security modes, the position is the id that is saved: Shutdown 0, Reboot 1,
    // Logoff 2.
    const QStringList modes{QStringLiteral("Shutdown"), QStringLiteral("Reboot"), QStringLiteral("Logoff")};
    for (int i = 0; i < modes.size(); ++i) {
        auto* button = new QRadioButton(modes.at(i));
        m_mode->addButton(button, i);
        actionLayout->addWidget(button);
    }
    m_force = new QCheckBox(QStringLiteral("Force the selected action"));
    actionLayout->addWidget(m_force);

    auto* connection = new QGroupBox(QStringLiteral("Connection (WinRM over HTTPS)"));
    m_port = new QSpinBox;
    m_port->setObjectName(QStringLiteral("port"));
    // The spin box forces values into this range: a stored port of 0 would show as 1 and be saved
    // as 1 on OK.
    m_port->setRange(1, 65535);
    // Leaves room for seven digits plus 40 pixels for the frame and arrows, in the current font.
    m_port->setMaximumWidth(m_port->fontMetrics().horizontalAdvance(QStringLiteral("0000000")) + 40);
    m_caFile = new QLineEdit;
    m_caFile->setObjectName(QStringLiteral("caFile"));
    m_caFile->setPlaceholderText(QStringLiteral("only the system's certificates"));
    auto* browse = new QPushButton(QStringLiteral("Browse..."));
    connect(browse, &QPushButton::clicked, this, &WmiOptionsDialog::chooseCaFile);
    auto* caRow = new QHBoxLayout;
    caRow->addWidget(m_caFile, 1);
    caRow->addWidget(browse);
    auto* connectionForm = new QFormLayout(connection);
    connectionForm->addRow(QStringLiteral("Port:"), m_port);
    connectionForm->addRow(QStringLiteral("CA file (PEM):"), caRow);

    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(security);
    layout->addWidget(action);
    layout->addWidget(connection);
    layout->addStretch();
    return page;
}

QWidget* WmiOptionsDialog::aboutPage()
{
    auto* credit = new QLabel(QStringLiteral(
        "Shuts down, restarts or logs off the Windows computers of your network from Quorvel, through the "
        "console tool pellnor that comes with it. A stored password is kept in your desktop's secret "
        "store."));
    auto* wmi = new QLabel(
        QStringLiteral("What is WMI?") + QLatin1Char('\n') +
        QStringLiteral(
            "Windows Management Instrumentation (WMI) is management technology for Windows operating "
            "systems. This plug-in calls its method Win32Shutdown through WS-Management (WinRM) over HTTPS, "
            "TCP port 5986: make sure that WinRM listens there with a certificate this computer trusts, and "
            "that the port is open in the firewall or router.") +
        QStringLiteral("\n\n") + QStringLiteral("System requirements: ") + QLatin1Char('\n') +
        QStringLiteral("Local PC:") + QStringLiteral(" Linux or Windows with Quorvel and pellnor.") +
        QLatin1Char('\n') + QStringLiteral("Remote PC:") +
        QStringLiteral(" Windows 7, Server 2008 R2 or later (WinRM 2.0), with an HTTPS listener and Basic "
                       "authentication allowed for the account given on the Settings page; without a user "
                       "name, your own Kerberos ticket of the domain is sent instead."));
    wmi->setObjectName(QStringLiteral("whatIsWmi"));
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setSpacing(layout->spacing() * 3);
    // Wrapping keeps these long paragraphs from stretching the window, whose size is fixed to what
    // its contents ask for.
    for (QLabel* label : {credit, wmi}) {
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        layout->addWidget(label);
    }
    layout->addStretch();
    return page;
}

// Checking a button triggers the idToggled handler, which enables or disables the account boxes.
// Without a matching button no signal comes, so the boxes are disabled by hand.
void WmiOptionsDialog::fill(const WmiOptions& options)
{
    // A mode outside the table checks no button; OK then keeps it as stored.
    if (QAbstractButton* button = m_security->button(options.securityMode))
        button->setChecked(true);
    else
        m_username->parentWidget()->setEnabled(false);
    if (QAbstractButton* button = m_mode->button(options.mode))
        button->setChecked(true);
    m_force->setChecked(options.force);
    m_username->setText(options.username);
    m_port->setValue(options.port);
    m_caFile->setText(options.caFile);
    // setText() does not emit editingFinished, so the password state for the loaded name has to be
    // asked for here.
    showPasswordState();
}

void WmiOptionsDialog::showPasswordState()
{
    // Trimmed as in store(), so that the question concerns the same user name a password would be
    // saved for.
    const bool stored = hasStoredPassword(m_username->text().trimmed(), m_secrets);
    m_password->setPlaceholderText(stored ? QStringLiteral("stored; type to replace") : QString());
    m_passwordState->setText(stored ? QStringLiteral("The password is kept in the desktop's secret store.")
                                    : QStringLiteral("No password is stored for this user."));
}

void WmiOptionsDialog::chooseCaFile()
{
    const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("CA file"), m_caFile->text(),
                                                      QStringLiteral("PEM certificates (*.pem *.crt *.cer);;"
                                                                     "All files (*)"));
    // A cancelled file dialog returns an empty text; the path already entered then stays.
    if (!file.isEmpty())
        m_caFile->setText(file);
}

// Returns false after a warning if the CA file cannot be read or the password edit fails. The file
// is checked before the password is touched, and the settings are saved last, so either failure
// leaves the stored options as they were.
bool WmiOptionsDialog::store()
{
    // Starting from the stored options keeps values the window cannot show: checkedId() is -1 when
    // no button is checked, and the mode then stays as loaded.
    WmiOptions options = WmiOptions::load();
    if (m_security->checkedId() >= 0)
        options.securityMode = m_security->checkedId();
    if (m_mode->checkedId() >= 0)
        options.mode = m_mode->checkedId();
    options.force = m_force->isChecked();
    options.username = m_username->text().trimmed();
    options.port = m_port->value();
    options.caFile = m_caFile->text().trimmed();
    // An empty path is allowed and means that no extra CA file is used; a missing file counts as
    // unreadable.
    if (!options.caFile.isEmpty() && !QFileInfo(options.caFile).isReadable()) {
        warn(this, QStringLiteral("The CA file %1 cannot be read.").arg(options.caFile));
        return false;
    }
    // Separates a box left alone from one that was emptied: untouched gives no value, while typing
    // "x" and deleting it gives an empty text. isModified() reports the user's edits, and the code
    // above sets only the placeholder, never the text.
    const std::optional<QString> typed =
        m_password->isModified() ? std::optional<QString>(m_password->text()) : std::nullopt;
    const QString problem = applyPasswordEdit(options.username, typed, m_secrets);
    if (!problem.isEmpty()) {
        warn(this, problem);
        return false;
    }
    options.save();
    return true;
}

// True means that OK was pressed and store() succeeded.
bool WmiOptionsDialog::run()
{
    return exec() == QDialog::Accepted;
}
