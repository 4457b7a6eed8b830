/*
 * Asks for one Windows account in a modal window and hands it back by value. The constructor
 * builds the window and ties the OK button to the user box; ask() then shows it and reads the
 * boxes after OK. Nothing is written to the settings or a secret store here.
 */
#include "credentialsdialog.h"

#include "currentuser.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

WmiCredentialsDialog::WmiCredentialsDialog(const QString& host, const QString& user, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Security"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto* intro = new QLabel(QStringLiteral("Windows account to shut down %1 with:").arg(host));
    // The host is part of this text, and QLabel's automatic detection would render tags in it as
    // markup.
    intro->setTextFormat(Qt::PlainText);
    m_user = new QLineEdit(user.isEmpty() ? currentUserName() : user);
    m_user->setObjectName(QStringLiteral("user"));
    m_password = new QLineEdit;
    m_password->setObjectName(QStringLiteral("password"));
    m_password->setEchoMode(QLineEdit::Password);
    m_user->setMinimumWidth(220);
    // A label's shortcut needs a buddy: Alt+U moves the focus to the user box.
    auto* userLabel = new QLabel(QStringLiteral("&User:"));
    userLabel->setBuddy(m_user);
    auto* passwordLabel = new QLabel(QStringLiteral("&Password:"));
    passwordLabel->setBuddy(m_password);
    auto* form = new QFormLayout;
    form->addRow(userLabel, m_user);
    form->addRow(passwordLabel, m_password);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    m_ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Blanks alone do not count as a name, since ask() trims it. textChanged reports later changes
    // only, so the state for the prefilled text is set once below.
    connect(m_user, &QLineEdit::textChanged, m_ok,
            [this](const QString& text) { m_ok->setEnabled(!text.trimmed().isEmpty()); });
    m_ok->setEnabled(!m_user->text().trimmed().isEmpty());

    // The widgets were made without a parent; this layout hands them to the dialog, which then
    // deletes them.
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addLayout(form);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // With a user given, the password is what is left to type.
    (m_user->text().isEmpty() ? m_user : m_password)->setFocus();
}

std::optional<WmiCredentials> WmiCredentialsDialog::ask()
{
    if (exec() != QDialog::Accepted)
        return std::nullopt;
    // The password is returned as typed, since blanks can belong to it, and it may be empty; only
    // a cancelled window gives no value at all.
    return WmiCredentials{m_user->text().trimmed(), m_password->text()};
}
