#include "ui/dialogs/programoptions/webaccesspage.h"

#include "core/services.h"
#include "core/userprompts.h"
#include "lang/language.h"
#include "settings/appsettings.h"
#include "ui/dialogs/programoptions/qrcode.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Plain text keeps Qt from reading markup into what is shown, which matters for labels that take
// error texts, addresses and token names.
QLabel* plainLabel(QWidget* parent, bool wrap = false)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(wrap);
    return label;
}

QToolButton* chooseButton(QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setText(QStringLiteral("..."));
    return button;
}

// The edit takes the spare width and the button keeps its own. The layout has no parent here; the
// form layout takes it over in addRow().
QHBoxLayout* fileRow(QLineEdit* edit, QToolButton* button)
{
    auto* row = new QHBoxLayout;
    row->addWidget(edit, 1);
    row->addWidget(button);
    return row;
}
} // namespace

WebAccessPage::WebAccessPage(Services& services, WebAccess& access, AppSettings& settings,
                             std::function<void()> saveSettings, QWidget* parent)
    : QWidget(parent), m_services(services), m_access(access), m_settings(settings),
      m_saveSettings(std::move(saveSettings))
{
    setObjectName(QStringLiteral("webAccessPage"));
    auto* layout = new QVBoxLayout(this);
    enabledBox = new QCheckBox(this);
    layout->addWidget(enabledBox);

    auto* form = new QFormLayout;
    addressEdit = new QComboBox(this);
    addressEdit->setEditable(true);
    addressEdit->setInsertPolicy(QComboBox::NoInsert);
    addressEdit->lineEdit()->setPlaceholderText(QStringLiteral("127.0.0.1"));
    // An entry shows its card; the box takes the address alone.
    connect(addressEdit, &QComboBox::activated, this,
            [this](int index) { addressEdit->setEditText(addressEdit->itemData(index).toString()); });
    portBox = new QSpinBox(this);
    portBox->setRange(1, 65535);
    portBox->setMaximumWidth(100);
    certificateEdit = new QLineEdit(this);
    keyEdit = new QLineEdit(this);
    chooseCertificateButton = chooseButton(this);
    chooseKeyButton = chooseButton(this);
    m_addressLabel = plainLabel(this);
    m_portLabel = plainLabel(this);
    m_certificateLabel = plainLabel(this);
    m_keyLabel = plainLabel(this);
    form->addRow(m_addressLabel, addressEdit);
    form->addRow(m_portLabel, portBox);
    form->addRow(m_certificateLabel, fileRow(certificateEdit, chooseCertificateButton));
    form->addRow(m_keyLabel, fileRow(keyEdit, chooseKeyButton));
    layout->addLayout(form);
    m_tlsHint = plainLabel(this, true);
    m_tlsHint->setEnabled(false);
    layout->addWidget(m_tlsHint);
    stateLabel = plainLabel(this, true);
    stateLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(stateLabel);
    fingerprintLabel = plainLabel(this, true);
    fingerprintLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    fingerprintLabel->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    layout->addWidget(fingerprintLabel);

    m_pairFrame = new QGroupBox(this);
    auto* pairLayout = new QHBoxLayout(m_pairFrame);
    auto* pairControls = new QVBoxLayout;
    m_pairHint = plainLabel(m_pairFrame, true);
    readOnlyBox = new QCheckBox(m_pairFrame);
    pairButton = new QPushButton(m_pairFrame);
    pairButton->setAutoDefault(false);
    pairingLabel = plainLabel(m_pairFrame, true);
    pairingUrlLabel = plainLabel(m_pairFrame, true);
    pairingUrlLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    pairingUrlLabel->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    pairControls->addWidget(m_pairHint);
    pairControls->addWidget(readOnlyBox);
    pairControls->addWidget(pairButton, 0, Qt::AlignLeft);
    pairControls->addWidget(pairingLabel);
    pairControls->addWidget(pairingUrlLabel);
    pairControls->addStretch(1);
    qrLabel = new QLabel(m_pairFrame);
    qrLabel->setAlignment(Qt::AlignCenter);
    qrLabel->hide();
    pairLayout->addLayout(pairControls, 1);
    pairLayout->addWidget(qrLabel, 0, Qt::AlignTop);
    layout->addWidget(m_pairFrame, 1);

    connect(chooseCertificateButton, &QToolButton::clicked, this, [this] { chooseFile(certificateEdit); });
    connect(chooseKeyButton, &QToolButton::clicked, this, [this] { chooseFile(keyEdit); });
    connect(pairButton, &QPushButton::clicked, this, &WebAccessPage::pairPhone);
    connect(&m_access, &WebAccess::changed, this, &WebAccessPage::showState);
    retranslate();
    showStored();
}

// The English text is the fallback handed to the language lookup. A %1 in it is left in place for
// the caller to fill with arg().
QString WebAccessPage::text(TextId id, const char* english) const
{
    return m_services.lang.text(id, QString::fromUtf8(english));
}

void WebAccessPage::retranslate()
{
    enabledBox->setText(text(TextId::WebAccessEnable, "Serve the web page and the API"));
    m_addressLabel->setText(text(TextId::WebAccessAddress, "Address"));
    m_portLabel->setText(text(TextId::WebAccessPort, "Port (TCP)"));
    m_certificateLabel->setText(text(TextId::WebAccessCertificate, "Certificate file"));
    m_keyLabel->setText(text(TextId::WebAccessKey, "Key file"));
    m_tlsHint->setText(text(TextId::WebAccessTlsHint,
                            "Any address but loopback (127.0.0.1) needs TLS. Without files a self-signed "
                            "certificate is made on first use."));
    m_pairFrame->setTitle(text(TextId::WebAccessPair, "Pair a phone"));
    m_pairHint->setText(text(TextId::WebAccessPairHint,
                             "Pairing takes this page's settings at once and makes a new token. Point the "
                             "phone's camera at the code."));
    readOnlyBox->setText(text(TextId::WebAccessReadOnly, "Read only (may not wake or shut down)"));
    pairButton->setText(text(TextId::WebAccessPair, "Pair a phone"));
    fillAddresses();
    showState();
}

WebAccess::Settings WebAccessPage::form() const
{
    WebAccess::Settings settings;
    settings.enabled = enabledBox->isChecked();
    settings.address = addressEdit->currentText().trimmed();
    settings.port = quint16(portBox->value());
    settings.certificateFile = certificateEdit->text().trimmed();
    settings.keyFile = keyEdit->text().trimmed();
    return settings;
}

void WebAccessPage::setForm(const WebAccess::Settings& settings)
{
    enabledBox->setChecked(settings.enabled);
    addressEdit->setEditText(settings.address);
    portBox->setValue(settings.port);
    certificateEdit->setText(settings.certificateFile);
    keyEdit->setText(settings.keyFile);
}

void WebAccessPage::fillAddresses()
{
    const QString typed = addressEdit->currentText();
    addressEdit->clear();
    const auto add = [this](const QString& address, const QString& what) {
        addressEdit->addItem(QStringLiteral("%1 (%2)").arg(address, what), address);
    };
    add(QStringLiteral("127.0.0.1"), text(TextId::WebAccessThisComputerOnly, "this computer only"));
    add(QStringLiteral("0.0.0.0"), text(TextId::WebAccessEveryCard, "every card"));
    for (const WebAccess::CardAddress& card : WebAccess::cardAddresses())
        add(card.address, card.card);
    addressEdit->setEditText(typed);
}

void WebAccessPage::showStored()
{
    m_beforePairing.reset();
    m_pairedTokens.clear();
    fillAddresses();
    setForm(WebAccess::settingsOf(m_settings));
    // A code shown at an earlier opening is not shown again: its token was for that moment.
    qrLabel->clear();
    qrLabel->hide();
    pairingLabel->clear();
    pairingUrlLabel->clear();
    showState();
}

// Running wins over an error, and an error over plain "off", so a failed start is not shown as
// switched off. Only labels are touched, never the fields, so a signal arriving during editing
// loses no input.
void WebAccessPage::showState()
{
    if (m_access.isRunning())
        stateLabel->setText(text(TextId::WebAccessServing, "Serving %1").arg(m_access.pageUrl()));
    else if (!m_access.error().isEmpty())
        stateLabel->setText(
            text(TextId::WebAccessFailed, "Web access cannot start: %1").arg(m_access.error()));
    else
        stateLabel->setText(text(TextId::WebAccessOff, "Web access is off."));
    const QString fingerprint = m_access.fingerprint();
    fingerprintLabel->setText(
        fingerprint.isEmpty()
            ? QString()
            : text(TextId::WebAccessFingerprint, "Certificate SHA-256: %1").arg(fingerprint));
    // Hidden when there is no fingerprint, so that the empty label takes no room in the layout.
    fingerprintLabel->setVisible(!fingerprint.isEmpty());
}

// Validates the fields as they stand, not the stored settings, and tells the user about a problem
// itself; a caller only has to stop on false.
bool WebAccessPage::check()
{
    const WebAccess::Settings settings = form();
    // Switched off, the fields are kept as they are, whatever they hold.
    if (!settings.enabled)
        return true;
    QString problem;
    switch (WebAccess::check(settings)) {
    case WebAccess::Problem::None:
        return true;
    case WebAccess::Problem::BadAddress:
        problem = text(TextId::WebAccessBadAddress, "The web access address is no IP address.");
        break;
    case WebAccess::Problem::KeyPair:
        problem =
            text(TextId::WebAccessKeyPair, "Give both the certificate file and the key file, or neither.");
        break;
    }
    // Reached only with a problem text set, as the case without a problem has returned above.
    m_services.prompts.showMessage(UserPrompts::Icon::Warning, text(TextId::WebAccessTab, "Web access"),
                                   problem);
    return false;
}

void WebAccessPage::commit()
{
    m_beforePairing.reset();
    m_pairedTokens.clear();
    const WebAccess::Settings settings = form();
    if (settings != WebAccess::settingsOf(m_settings)) {
        WebAccess::store(settings, m_settings);
        if (m_saveSettings)
            m_saveSettings();
    }
    m_access.apply(settings);
    showState();
}

void WebAccessPage::pairPhone()
{
    qrLabel->clear();
    qrLabel->hide();
    pairingUrlLabel->clear();
    WebAccess::Settings settings = form();
    settings.enabled = true;
    // Refused before anything is taken: the server stays as it is.
    if (WebAccess::isLoopback(settings)) {
        pairingLabel->setText(text(TextId::WebAccessPairLoopback,
                                   "A phone cannot open %1: that address is this computer alone. Choose one "
                                   "of this computer's network addresses above, or 0.0.0.0 for every card.")
                                  .arg(settings.address));
        return;
    }
    // Cancel goes back to the settings before the first pairing of this opening.
    const WebAccess::Settings before = m_beforePairing.value_or(WebAccess::settingsOf(m_settings));
    const QStringList paired = m_pairedTokens;
    enabledBox->setChecked(true);
    if (!check())
        return;
    commit();
    m_beforePairing = before;
    m_pairedTokens = paired;
    const std::optional<WebAccess::Pairing> pairing = m_access.pairPhone(readOnlyBox->isChecked());
    if (!pairing) {
        pairingLabel->setText(
            text(TextId::WebAccessFailed, "Web access cannot start: %1").arg(m_access.error()));
        return;
    }
    m_pairedTokens.append(pairing->tokenName);
    qrLabel->setPixmap(QPixmap::fromImage(qrCodeImage(pairing->url, 4)));
    qrLabel->show();
    pairingLabel->setText(
        text(TextId::WebAccessPaired, "Token %1 made; it is shown here only.").arg(pairing->tokenName));
    pairingUrlLabel->setText(pairing->url);
}

void WebAccessPage::revert()
{
    if (!m_beforePairing)
        return;
    const WebAccess::Settings before = *m_beforePairing;
    for (const QString& name : std::as_const(m_pairedTokens))
        m_access.removeToken(name);
    if (before != WebAccess::settingsOf(m_settings)) {
        WebAccess::store(before, m_settings);
        if (m_saveSettings)
            m_saveSettings();
    }
    m_access.apply(before);
    showStored();
}

// Shared by the certificate and key buttons. An empty result leaves the field as it was, and a
// chosen path only reaches the settings through commit().
void WebAccessPage::chooseFile(QLineEdit* edit)
{
    const QString file = m_services.prompts.chooseOpenFile(
        QString(), QString(), {QStringLiteral("PEM (*.pem *.crt *.key)"), QStringLiteral("All files (*)")});
    if (!file.isEmpty())
        edit->setText(file);
}
