/*
 * Shows the options of the Windows shutdown plug-in and stores them on OK. The constructor builds
 * the pages before it calls fill(), which needs their widgets. OK leads through acceptIfStored()
 * to store(), and the dialog closes only if that succeeds. The account widgets are not created on
 * Windows; their pointers stay null there, and m_username is tested on behalf of the whole group.
 * A typed password goes to the secret store, the other entries to the saved options.
 */
#include "optionsdialog.h"

#include "pluginhost/api/secretstore.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
void warn(QWidget* parent, const QString& text)
{
    // A box object is used rather than the static QMessageBox::warning(), because the text format
    // has to be set before the box is shown. The text can contain the secret store's own error
    // message.
    QMessageBox box(QMessageBox::Warning, parent->windowTitle(), text, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}
} // namespace

OptionsDialog::OptionsDialog(SecretStore& secrets, QWidget* parent) : QDialog(parent), m_secrets(secrets)
{
    setWindowTitle(QStringLiteral("ZUVO Windows Shutdown Plugin Configuration"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto* tabs = new QTabWidget;
    tabs->addTab(settingsPage(), QStringLiteral("Settings"));
    tabs->addTab(aboutPage(), QStringLiteral("About"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    // OK is not connected to accept() directly: when storing fails, the dialog must stay open with
    // the entries still in it.
    connect(buttons, &QDialogButtonBox::accepted, this, &OptionsDialog::acceptIfStored);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    // Adding the tabs to the layout makes them, with their pages, descendants of the dialog.
    // findChildren() below finds the labels only because this has already happened.
    layout->addWidget(tabs);
    layout->addWidget(buttons);
    // The dialog keeps to its size hint: the user cannot resize it, and it adapts when a label's
    // text changes.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // User names, files and the secret store's answers are shown as they are, never as markup.
    for (QLabel* label : findChildren<QLabel*>())
        label->setTextFormat(Qt::PlainText);
    fill(ShutdownOptions::load());
}

QWidget* OptionsDialog::settingsPage()
{
    auto* page = new QWidget;
    auto* action = new QGroupBox(QStringLiteral("Action"));
    auto* actionLayout = new QVBoxLayout(action);
    // A button group is not a widget and no layout takes it over, so it needs the dialog as its
    // parent to be deleted with it.
    m_mode = new QButtonGroup(this);
    const QStringList modes{QStringLiteral("Shutdown"), QStringLiteral("Reboot"), QStringLiteral("Logoff")};
    for (int i = 0; i < modes.size(); ++i) {
        auto* button = new QRadioButton(modes.at(i));
        // The position in the list is the button's id and also the stored mode: 0 is Shutdown, 1
        // Reboot, 2 Logoff. Changing the order would change the meaning of options already saved.
        m_mode->addButton(button, i);
        actionLayout->addWidget(button);
    }
    m_force = new QCheckBox(QStringLiteral("Force the selected action"));
    actionLayout->addWidget(m_force);

    auto* delay = new QGroupBox(QStringLiteral("Delay in seconds"));
    m_delay = new QSpinBox;
    // The range also limits what fill() sets, so a stored delay above the maximum is shown as the
    // maximum and saved that way on OK.
    m_delay->setRange(0, ShutdownOptions::MaxDelay);
    (new QVBoxLayout(delay))->addWidget(m_delay);

    auto* comment = new QGroupBox(QStringLiteral("Comment"));
    m_comment = new QLineEdit;
    // This cuts a longer stored comment as well when fill() puts it into the field.
    m_comment->setMaxLength(ShutdownOptions::MaxCommentLength);
    (new QVBoxLayout(comment))->addWidget(m_comment);

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(action);
    layout->addWidget(delay);
    layout->addWidget(comment);
#ifndef Q_OS_WIN
    auto* account = new QGroupBox(QStringLiteral("Windows account"));
    auto* form = new QFormLayout(account);
    m_username = new QLineEdit;
    m_password = new QLineEdit;
    m_password->setEchoMode(QLineEdit::Password);
    m_passwordState = new QLabel;
    m_passwordState->setWordWrap(true);
    m_authFile = new QLineEdit;
    m_authFile->setPlaceholderText(QStringLiteral("for runs without a desktop session"));
    form->addRow(QStringLiteral("User name:"), m_username);
    form->addRow(QStringLiteral("Password:"), m_password);
    form->addRow(QString(), m_passwordState);
    form->addRow(QStringLiteral("Authentication file:"), m_authFile);
    layout->addWidget(account);
#endif
    return page;
}

QWidget* OptionsDialog::aboutPage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* credit = new QLabel(QStringLiteral(
        "Shuts down or restarts Windows computers of your network from Quorvel. On Linux it asks them "
        "through Samba's \"net rpc shutdown\"; the password stays in your desktop's secret store."));
    auto* note = new QLabel(QStringLiteral(
        "This PlugIn will only work within the local subnet and requires you to specify the Windows computer "
        "name (SMB, Netbios) as the Hostname in the Quorvel."));
    for (QLabel* label : {credit, note}) {
        label->setWordWrap(true);
        layout->addWidget(label);
    }
    layout->addStretch();
    return page;
}

void OptionsDialog::fill(const ShutdownOptions& options)
{
    // button() returns null for a mode outside 0 to 2, and no button is then checked. If the user
    // picks none either, checkedId() gives -1 in store(), which qMax() turns into 0, Shutdown.
    if (QAbstractButton* button = m_mode->button(options.mode))
        button->setChecked(true);
    m_force->setChecked(options.force);
    // Text that is not a number becomes 0, no delay.
    m_delay->setValue(options.delay.toInt());
    m_comment->setText(options.comment);
    if (m_username) {
        m_username->setText(options.username);
        m_authFile->setText(options.authFile);
        // The user name is tested first, so the secret store is not asked when there is none. Only
        // the status of the answer is used; the password itself is not put into the field.
        const bool stored = !options.username.isEmpty() &&
                            m_secrets.readSecret(options.passwordKey()).status == SecretStore::Status::Ok;
        m_password->setPlaceholderText(stored ? QStringLiteral("stored; type to replace") : QString());
        m_passwordState->setText(stored
                                     ? QStringLiteral("The password is kept in the desktop's secret store.")
                                     : QStringLiteral("No password is stored for this user."));
    }
}

bool OptionsDialog::run()
{
    return exec() == QDialog::Accepted;
}

void OptionsDialog::acceptIfStored()
{
    if (store())
        accept();
}

bool OptionsDialog::store()
{
    // Starting from the stored options keeps what the dialog does not set: on Windows the account
    // values are saved back as they were loaded.
    ShutdownOptions options = ShutdownOptions::load();
    options.mode = qMax(0, m_mode->checkedId());
    options.force = m_force->isChecked();
    options.delay = QString::number(m_delay->value());
    options.comment = m_comment->text();
    if (m_username) {
        options.username = m_username->text().trimmed();
        options.authFile = m_authFile->text().trimmed();
        // An empty field means "keep the stored password", matching the placeholder set in fill(),
        // so OK without typing leaves the secret store alone.
        if (!m_password->text().isEmpty()) {
            if (options.username.isEmpty()) {
                warn(this, QStringLiteral("Enter the user name the password belongs to."));
                return false;
            }
            // The new user name is already in the options when passwordKey() is called, so the key
            // is taken for the name just entered, not the one loaded.
            const SecretStore::Result written =
                m_secrets.writeSecret(options.passwordKey(), m_password->text());
            if (written.status != SecretStore::Status::Ok) {
                warn(this, QStringLiteral("The password could not be stored in the secret store: %1\n"
                                          "Without a secret store, use an authentication file.")
                               .arg(written.error));
                return false;
            }
        }
    }
    // Saving comes last: both early returns above leave the stored options unchanged, so a user
    // name is not saved when its newly typed password could not be kept.
    options.save();
    return true;
}
