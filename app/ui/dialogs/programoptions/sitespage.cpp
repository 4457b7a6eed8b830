/*
 * Builds the form for the sites and the broker and moves its contents to and from a SitesForm. The
 * page neither checks nor saves anything: setForm() fills the widgets, form() reads them back as
 * typed, untrimmed, and SitesOptions does the rest. Labels and fields are paired by index, and
 * retranslate() relies on that same order when it sets the texts.
 */
#include "ui/dialogs/programoptions/sitespage.h"

#include "lang/language.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

SitesPage::SitesPage(QWidget* parent)
    : QWidget(parent), sitesEdit(new QPlainTextEdit(this)), brokerEdit(new QLineEdit(this)),
      userEdit(new QLineEdit(this)), passwordEdit(new QLineEdit(this)), passwordFileEdit(new QLineEdit(this)),
      caFileEdit(new QLineEdit(this)), homeAssistantCheck(new QCheckBox(this)), m_hint(new QLabel(this))
{
    setObjectName(QStringLiteral("sitesPage"));
    auto* layout = new QFormLayout(this);
    m_hint->setWordWrap(true);
    m_hint->setTextFormat(Qt::PlainText);
    layout->addRow(m_hint);
    sitesEdit->setPlaceholderText(QStringLiteral("10.2.0.0/24=branch"));
    // Tab moves on to the next field instead of putting a tab character into the site map.
    sitesEdit->setTabChangesFocus(true);
    brokerEdit->setPlaceholderText(QStringLiteral("mqtts://broker.example:8883"));
    passwordEdit->setEchoMode(QLineEdit::Password);
    // The order here fixes what m_labels[0] to m_labels[5] stand beside; a field moved here needs
    // its text moved in retranslate() too, or it gets another field's label.
    QWidget* fields[] = {sitesEdit, brokerEdit, userEdit, passwordEdit, passwordFileEdit, caFileEdit};
    for (int i = 0; i < 6; ++i) {
        m_labels[i] = new QLabel(this);
        m_labels[i]->setTextFormat(Qt::PlainText);
        // The buddy makes the letter after & in a label's text a shortcut that focuses this field.
        m_labels[i]->setBuddy(fields[i]);
        layout->addRow(m_labels[i], fields[i]);
    }
    layout->addRow(homeAssistantCheck);
    retranslate(Language()); // the built-in texts until the dialog applies its language
}

void SitesPage::retranslate(const Language& lang)
{
    m_hint->setText(
        lang.text(TextId::SitesHint,
                  QStringLiteral("Hosts in these subnets are woken and watched by the relay of their "
                                 "site (zuvo --relay), one SUBNET/BITS=SITE per line:")));
    m_labels[0]->setText(lang.text(TextId::SitesLabel, QStringLiteral("&Sites:")));
    m_labels[1]->setText(lang.text(TextId::BrokerLabel, QStringLiteral("&Broker:")));
    m_labels[2]->setText(lang.text(TextId::BrokerUserLabel, QStringLiteral("&User:")));
    m_labels[3]->setText(lang.text(TextId::BrokerPasswordLabel, QStringLiteral("Pass&word:")));
    m_labels[4]->setText(lang.text(TextId::BrokerPasswordFileLabel, QStringLiteral("Password &file:")));
    m_labels[5]->setText(lang.text(TextId::BrokerCaFileLabel, QStringLiteral("&CA file:")));
    passwordEdit->setPlaceholderText(lang.text(TextId::PasswordUnchanged, QStringLiteral("unchanged")));
    passwordFileEdit->setPlaceholderText(lang.text(
        TextId::PasswordFileHint, QStringLiteral("or a file only you may read (for relays and servers)")));
    caFileEdit->setPlaceholderText(lang.text(TextId::CaFileHint, QStringLiteral("the system's authorities")));
    homeAssistantCheck->setText(
        lang.text(TextId::HomeAssistantDiscoveryCheck,
                  QStringLiteral("Show the hosts in &Home Assistant (MQTT discovery on this broker)")));
}

SitesForm SitesPage::form() const
{
    // Filled by position, in the order SitesForm declares its members. Five of the six strings
    // come from like line edits, so two swapped ones would still compile.
    return {sitesEdit->toPlainText(),
            brokerEdit->text(),
            userEdit->text(),
            caFileEdit->text(),
            passwordFileEdit->text(),
            passwordEdit->text(),
            homeAssistantCheck->isChecked()};
}

void SitesPage::setForm(const SitesForm& form)
{
    sitesEdit->setPlainText(form.sites);
    brokerEdit->setText(form.broker);
    userEdit->setText(form.user);
    caFileEdit->setText(form.caFile);
    passwordFileEdit->setText(form.passwordFile);
    // The password is never filled in, even if the form holds one; the placeholder says
    // "unchanged", and a box left empty keeps the stored password.
    passwordEdit->clear();
    homeAssistantCheck->setChecked(form.homeAssistantDiscovery);
}
