/*
 * Edits the webhook receivers and the signing secret, and hands both to Webhooks. load() fills the
 * page from the stored receivers, and commit() parses the typed addresses first and calls
 * storeOptions() only when none is refused. A false result from commit() leaves the typed text in
 * place for correction. The stored secret is not read back here, so the secret field holds new
 * input only.
 */
#include "ui/dialogs/programoptions/webhookspage.h"

#include "core/services.h"
#include "core/userprompts.h"
#include "lang/language.h"
#include "notify/webhooks.h"
#include "notify/webhookurls.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

WebhooksPage::WebhooksPage(Services& services, Webhooks& webhooks, QWidget* parent)
    : QWidget(parent), receiversEdit(new QPlainTextEdit(this)), secretEdit(new QLineEdit(this)),
      removeSecretBox(new QCheckBox(this)), m_services(services), m_webhooks(webhooks),
      m_receiversLabel(new QLabel(this)), m_secretLabel(new QLabel(this))
{
    setObjectName(QStringLiteral("webhooksPage"));
    auto* layout = new QVBoxLayout(this);
    m_receiversLabel->setWordWrap(true);
    // A buddy gives the keyboard focus to its field when a translated label text carries a "&"
    // shortcut.
    m_receiversLabel->setBuddy(receiversEdit);
    receiversEdit->setObjectName(QStringLiteral("webhookReceivers"));
    // Without wrapping, one address stays one visible line, which matches the one-a-line rule of
    // the input.
    receiversEdit->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Tab moves on to the next field instead of typing a tab character into the address list.
    receiversEdit->setTabChangesFocus(true);
    receiversEdit->setPlaceholderText(QStringLiteral("https://example.org/quorvel-hook"));
    m_secretLabel->setWordWrap(true);
    m_secretLabel->setBuddy(secretEdit);
    secretEdit->setObjectName(QStringLiteral("webhookSecret"));
    secretEdit->setEchoMode(QLineEdit::Password);
    removeSecretBox->setObjectName(QStringLiteral("removeWebhookSecret"));
    // toggled passes its new state straight to setDisabled: ticking the box locks the secret field
    // and unticking opens it again.
    connect(removeSecretBox, &QCheckBox::toggled, secretEdit, &QLineEdit::setDisabled);
    layout->addWidget(m_receiversLabel);
    layout->addWidget(receiversEdit, 1);
    layout->addWidget(m_secretLabel);
    layout->addWidget(secretEdit);
    layout->addWidget(removeSecretBox);
    retranslate();
}

void WebhooksPage::retranslate()
{
    const Language& lang = m_services.lang;
    m_receiversLabel->setText(lang.text(
        TextId::WebhookReceiversLabel,
        QStringLiteral("Send each state change and each wake to these addresses (one a line; https, "
                       "or http to this computer):")));
    m_secretLabel->setText(lang.text(
        TextId::WebhookSecretLabel,
        QStringLiteral("New signing secret (kept in the secret store; empty keeps the current one):")));
    removeSecretBox->setText(
        lang.text(TextId::WebhookRemoveSecret, QStringLiteral("Remove the signing secret")));
}

QString WebhooksPage::introduction() const
{
    return m_services.lang.text(
        TextId::WebhooksIntroduction,
        QStringLiteral("Tell other programs about your hosts: a JSON message by HTTPS POST."));
}

void WebhooksPage::load()
{
    receiversEdit->setPlainText(m_webhooks.receiversText());
    // Clears what was typed before, so a secret left from an earlier visit cannot be stored by a
    // later commit().
    secretEdit->clear();
    removeSecretBox->setChecked(false);
}

bool WebhooksPage::commit()
{
    const Language& lang = m_services.lang;
    const QString title = lang.text(TextId::WebhooksPage, QStringLiteral("Webhooks"));
    const WebhookUrls urls = parseWebhookUrls(receiversEdit->toPlainText());
    if (!urls.refused.isEmpty()) {
        QString text =
            lang.text(TextId::WebhookAddressRefused,
                      QStringLiteral("These addresses cannot be used (https, or http to this computer only, "
                                     "without a user name or password):"));
        // The reason is worked out again from each refused word, so every address gets its own
        // line in the form "address (reason)".
        for (const QString& word : urls.refused)
            text += QLatin1Char('\n') + word + QStringLiteral(" (") + whyWebhookUrlRefused(QUrl(word)) +
                    QLatin1Char(')');
        m_services.prompts.showMessage(UserPrompts::Icon::Warning, title, text);
        receiversEdit->setFocus();
        return false;
    }
    QString error;
    // The text goes over as typed, not as the parsed list, together with the new secret and the
    // removal mark; on failure error supplies the end of the message.
    if (!m_webhooks.storeOptions(receiversEdit->toPlainText(), secretEdit->text(),
                                 removeSecretBox->isChecked(), &error)) {
        m_services.prompts.showMessage(UserPrompts::Icon::Warning, title,
                                       lang.text(TextId::WebhookSecretNotStored,
                                                 QStringLiteral("The secret store cannot take the secret:")) +
                                           QLatin1Char(' ') + error);
        return false;
    }
    // After a successful store the secret leaves the widget, and both secret controls return to
    // the state that load() gives them.
    secretEdit->clear();
    removeSecretBox->setChecked(false);
    return true;
}
