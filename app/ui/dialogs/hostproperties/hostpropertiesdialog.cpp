#include "ui/dialogs/hostproperties/hostpropertiesdialog.h"

#include "core/hostinventory.h"
#include "core/interfacename.h"
#include "core/logwriter.h"
#include "core/services.h"
#include "lang/language.h"
#include "ui/dialogs/common/hostpictures.h"
#include "ui/history/hosthistorypanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkInterface>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// As tall as its fields, without a scroll bar, while the screen has room; it may shrink to a few rows.
class FieldsArea : public QScrollArea
{
public:
    explicit FieldsArea(QWidget* parent) : QScrollArea(parent)
    {
        setWidgetResizable(true);
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }

    QSize sizeHint() const override
    {
        const QSize fields = widget() ? widget()->sizeHint() : QSize();
        return {fields.width() + verticalScrollBar()->sizeHint().width(), fields.height()};
    }
    QSize minimumSizeHint() const override
    {
        const QSize fields = widget() ? widget()->minimumSizeHint() : QSize();
        return {fields.width() + verticalScrollBar()->sizeHint().width(), 4 * fontMetrics().height()};
    }
};

enum Label
{
    HostNameLabel,
    IpLabel,
    MaskLabel,
    SubnetLabel,
    MacLabel,
    CommentLabel,
    GroupsLabel,
    ConnectionLabel,
    IconLabel,
    CheckPortsLabel,
    SecureOnLabel,
    InterfaceLabel,
    WakeMethodLabel,
    LabelCount
};
constexpr int PictureSize = 48;
// The built-in texts of the rows that a language file may lack.
constexpr const char* CheckPortsToolTip =
    "TCP ports that also show the host Online when a connection is accepted or refused, for hosts that drop "
    "echo requests";
constexpr const char* SecureOnToolTip =
    "Sent after the magic packet, for network cards that ask for one: six bytes like a MAC address or four "
    "like an IPv4 address. Kept in the desktop's secret store, never in the hosts file.";
constexpr const char* SecureOnStored = "stored (type to replace; clear to remove)";
constexpr const char* SecureOnNone = "none";
constexpr const char* WakeMethodTexts[] = {"UDP broadcast", "raw Ethernet (EtherType 0x0842)", "both"};
constexpr const char* WakeMethodToolTip =
    "Raw Ethernet frames reach the card on networks that drop the UDP broadcast, but not across a router; "
    "they need the right to send raw packets (CAP_NET_RAW).";
constexpr const char* WakeOnDemandText =
    "Wake on demand (when another computer asks for this host while it sleeps)";
constexpr const char* InterfacePlaceholder = "any (the system's routes decide)";
constexpr const char* InterfaceToolTip =
    "The network card the wake packets leave by, for a computer with several networks; empty: the system "
    "chooses.";
} // namespace

HostPropertiesDialog::HostPropertiesDialog(Services& services, HostProperties& rules,
                                           const HostPictures& pictures, bool failSafe, QWidget* parent)
    : DialogFrame(parent), hostNameEdit(new QLineEdit(this)), ipAddressEdit(new QLineEdit(this)),
      subnetMaskEdit(new QLineEdit(this)), subnetAddressEdit(new QLineEdit(this)),
      macAddressEdit(new QLineEdit(this)), commentEdit(new QLineEdit(this)), groupsEdit(new QLineEdit(this)),
      connectionCombo(new QComboBox(this)), dynamicIpCheckBox(new QCheckBox(this)),
      showNotificationCheckBox(new QCheckBox(this)), iconPreviewPicture(new QLabel(this)),
      iconNameLabel(new QLabel(this)), iconUpButton(new QToolButton(this)),
      iconDownButton(new QToolButton(this)), calculateSubnetButton(new QToolButton(this)),
      hostIconPicture(new QLabel(this)), infoLabel(new QLabel(this)), m_services(services), m_rules(rules),
      m_pictures(pictures), m_icons(pictures.iconNames()), m_checkPorts(new QLineEdit(this)),
      m_secureOn(new QLineEdit(this)), m_networkInterface(new QComboBox(this)),
      m_powerSettings(new QPushButton(QStringLiteral("SSH settings…"), this)),
      m_wakeMethod(new QComboBox(this)), m_wakeOnDemand(new QCheckBox(this)), m_failSafe(failSafe)
{
    setObjectName(QStringLiteral("frmHostProperties"));
    setHeading(QStringLiteral("Quorvel - Host properties"),
               QStringLiteral("On this page you can create or modify a host. Please note that you have not "
                              "installed or selected any language file."));
    static const char* const builtIn[] = {
        "Host Name:",         "IP Address:",        "Subnet Mask:",     "Subnet Address:", "Mac Address:",
        "Comment:",           "Group(s):",          "Connection type:", "Icon:",           "TCP check ports:",
        "SecureOn password:", "Network interface:", "Wake by:"};
    for (int i = 0; i < LabelCount; ++i)
        m_labels[i] = new QLabel(QString::fromLatin1(builtIn[i]), this);
    dynamicIpCheckBox->setText(QStringLiteral("Use dynamic host name (changing IP)"));
    showNotificationCheckBox->setText(QStringLiteral("Notify on state changes"));
    macAddressEdit->setPlaceholderText(QStringLiteral("00-11-22-33-44-55"));
    macAddressEdit->setMaxLength(64);

    calculateSubnetButton->setArrowType(Qt::LeftArrow);
    calculateSubnetButton->setToolTip(QStringLiteral("IP address AND subnet mask"));
    iconUpButton->setArrowType(Qt::LeftArrow);
    iconDownButton->setArrowType(Qt::RightArrow);
    iconPreviewPicture->setFixedSize(PictureSize, PictureSize);
    iconPreviewPicture->setAlignment(Qt::AlignCenter);
    iconPreviewPicture->setFrameShape(QFrame::StyledPanel);
    hostIconPicture->setFixedSize(PictureSize, PictureSize);
    hostIconPicture->setAlignment(Qt::AlignCenter);
    iconNameLabel->setMinimumWidth(160);
    infoLabel->setWordWrap(true);

    auto* form = new QFormLayout;
    form->setHorizontalSpacing(12);
    form->addRow(m_labels[HostNameLabel], hostNameEdit);
    form->addRow(m_labels[IpLabel], ipAddressEdit);
    form->addRow(QString(), dynamicIpCheckBox);
    form->addRow(m_labels[MaskLabel], subnetMaskEdit);
    auto* subnetRow = new QHBoxLayout;
    subnetRow->addWidget(subnetAddressEdit, 1);
    subnetRow->addWidget(calculateSubnetButton);
    form->addRow(m_labels[SubnetLabel], subnetRow);
    form->addRow(m_labels[MacLabel], macAddressEdit);
    form->addRow(m_labels[CommentLabel], commentEdit);
    form->addRow(m_labels[GroupsLabel], groupsEdit);
    form->addRow(m_labels[ConnectionLabel], connectionCombo);
    m_checkPorts->setObjectName(QStringLiteral("checkPorts"));
    m_checkPorts->setPlaceholderText(QStringLiteral("22,3389,445"));
    m_checkPorts->setToolTip(QString::fromLatin1(CheckPortsToolTip));
    form->addRow(m_labels[CheckPortsLabel], m_checkPorts);
    m_secureOn->setObjectName(QStringLiteral("secureOnPassword"));
    m_secureOn->setEchoMode(QLineEdit::Password);
    m_secureOn->setToolTip(QString::fromLatin1(SecureOnToolTip));
    connect(m_secureOn, &QLineEdit::textEdited, this, [this] { m_secureOnEdited = true; });
    form->addRow(m_labels[SecureOnLabel], m_secureOn);
    showSecureOnStored(false);
    m_networkInterface->setObjectName(QStringLiteral("networkInterface"));
    m_networkInterface->setEditable(true);
    m_networkInterface->setInsertPolicy(QComboBox::NoInsert);
    fillNetworkInterfaces();
    m_networkInterface->lineEdit()->setMaxLength(MaxInterfaceNameLength);
    m_networkInterface->lineEdit()->setPlaceholderText(QString::fromLatin1(InterfacePlaceholder));
    m_networkInterface->setToolTip(QString::fromLatin1(InterfaceToolTip));
    form->addRow(m_labels[InterfaceLabel], m_networkInterface);
    m_wakeMethod->setObjectName(QStringLiteral("wakeMethod"));
    for (const char* text : WakeMethodTexts)
        m_wakeMethod->addItem(QString::fromLatin1(text));
    m_wakeMethod->setToolTip(QString::fromLatin1(WakeMethodToolTip));
    form->addRow(m_labels[WakeMethodLabel], m_wakeMethod);
    m_powerSettings->setObjectName(QStringLiteral("powerSettings"));
    m_powerSettings->setToolTip(QStringLiteral("How the SSH power plug-in reaches this host: account, key, "
                                               "commands, with a test"));
    m_powerSettings->setVisible(false);
    connect(m_powerSettings, &QPushButton::clicked, this, [this] {
        if (!m_openPowerSettings)
            return;
        const QString name = hostNameEdit->text().trimmed();
        m_openPowerSettings(name, dynamicIpCheckBox->isChecked() ? name : ipAddressEdit->text().trimmed(),
                            macAddressEdit->text().trimmed());
    });
    auto* powerRow = new QHBoxLayout;
    powerRow->addWidget(m_powerSettings);
    powerRow->addStretch();
    form->addRow(QString(), powerRow);
    auto* iconRow = new QHBoxLayout;
    iconRow->addWidget(iconUpButton);
    iconRow->addWidget(iconPreviewPicture);
    iconRow->addWidget(iconDownButton);
    iconRow->addSpacing(6);
    iconRow->addWidget(iconNameLabel, 1);
    form->addRow(m_labels[IconLabel], iconRow);
    form->addRow(QString(), showNotificationCheckBox);
    m_wakeOnDemand->setObjectName(QStringLiteral("wakeOnDemand"));
    m_wakeOnDemand->setText(QString::fromLatin1(WakeOnDemandText));
    form->addRow(QString(), m_wakeOnDemand);
    // The fields scroll where the screen is too low for them (a large scale factor, a small screen).
    auto* fields = new QWidget(this);
    fields->setLayout(form);
    auto* fieldsArea = new FieldsArea(this);
    fieldsArea->setWidget(fields);
    body()->addWidget(fieldsArea, 1);

    auto* status = new QGroupBox(this);
    auto* statusRow = new QHBoxLayout(status);
    statusRow->addWidget(hostIconPicture);
    statusRow->addWidget(infoLabel, 1);
    body()->addWidget(status);

    setTabOrder(hostNameEdit, ipAddressEdit);
    setTabOrder(ipAddressEdit, dynamicIpCheckBox);
    setTabOrder(dynamicIpCheckBox, subnetMaskEdit);
    setTabOrder(subnetMaskEdit, subnetAddressEdit);
    setTabOrder(subnetAddressEdit, calculateSubnetButton);
    setTabOrder(calculateSubnetButton, macAddressEdit);
    setTabOrder(macAddressEdit, commentEdit);
    setTabOrder(commentEdit, groupsEdit);
    setTabOrder(groupsEdit, connectionCombo);
    setTabOrder(connectionCombo, m_checkPorts);
    setTabOrder(m_checkPorts, m_secureOn);
    setTabOrder(m_secureOn, m_networkInterface);
    setTabOrder(m_networkInterface, m_wakeMethod);
    setTabOrder(m_wakeMethod, iconUpButton);
    setTabOrder(iconUpButton, iconDownButton);
    setTabOrder(iconDownButton, showNotificationCheckBox);
    setTabOrder(showNotificationCheckBox, m_wakeOnDemand);
    setTabOrder(m_wakeOnDemand, okButton());
    setTabOrder(okButton(), cancelButton());

    connect(okButton(), &QPushButton::clicked, this, &HostPropertiesDialog::confirm);
    connect(this, &QDialog::rejected, this, &HostPropertiesDialog::cancel);
    connect(calculateSubnetButton, &QToolButton::clicked, this,
            &HostPropertiesDialog::calculateSubnetAddress);
    connect(iconDownButton, &QToolButton::clicked, this, [this] {
        m_icons.stepDown();
        updateIconPreview();
    });
    connect(iconUpButton, &QToolButton::clicked, this, [this] {
        m_icons.stepUp();
        updateIconPreview();
    });
    // Without icons there is nothing to step through.
    iconUpButton->setEnabled(m_icons.canStep());
    iconDownButton->setEnabled(m_icons.canStep());

    // retranslate also fills the connection list, in any case.
    connectionCombo->addItems(HostProperties::connectionTexts(m_services));
    if (!failSafe)
        retranslate();
    updateIconPreview();
    centre();
}

void HostPropertiesDialog::retranslate()
{
    const Language& lang = m_services.lang;
    connectionCombo->clear();
    connectionCombo->addItems(HostProperties::connectionTexts(m_services));
    connectionCombo->setCurrentIndex(0);
    if (lang.languageLoadFailed() || lang.currentLanguageFile().isEmpty())
        return;
    const QString missing = Language::Missing;
    setHeading(lang.text(TextId::HostPropertiesTitle, missing),
               lang.text(TextId::HostPropertiesIntroduction, missing));
    m_labels[HostNameLabel]->setText(lang.text(TextId::HostNameLabel, missing));
    m_labels[IpLabel]->setText(lang.text(TextId::IpAddressLabel, missing));
    m_labels[MaskLabel]->setText(lang.text(TextId::SubnetMaskLabel, missing));
    m_labels[SubnetLabel]->setText(lang.text(TextId::SubnetAddressLabel, missing));
    m_labels[MacLabel]->setText(lang.text(TextId::MacAddressLabel, missing));
    m_labels[CommentLabel]->setText(lang.text(TextId::Comment, missing) + QLatin1Char(':'));
    m_labels[GroupsLabel]->setText(lang.text(TextId::GroupsLabel, QStringLiteral("Group(s):")));
    m_labels[ConnectionLabel]->setText(lang.text(TextId::Connection, missing) + QLatin1Char(':'));
    m_labels[IconLabel]->setText(lang.text(TextId::Icon, missing) + QLatin1Char(':'));
    dynamicIpCheckBox->setText(lang.text(TextId::UseDynamicHostName, missing));
    showNotificationCheckBox->setText(
        lang.text(TextId::NotifyOnStateChanges, QStringLiteral("Notify on state changes")));
    m_labels[CheckPortsLabel]->setText(
        lang.text(TextId::CheckPortsLabel, QStringLiteral("TCP check ports:")));
    m_checkPorts->setToolTip(lang.text(TextId::CheckPortsToolTip, QString::fromLatin1(CheckPortsToolTip)));
    m_labels[SecureOnLabel]->setText(lang.text(TextId::SecureOnLabel, QStringLiteral("SecureOn password:")));
    m_secureOn->setToolTip(lang.text(TextId::SecureOnToolTip, QString::fromLatin1(SecureOnToolTip)));
    m_labels[InterfaceLabel]->setText(
        lang.text(TextId::NetworkInterfaceLabel, QStringLiteral("Network interface:")));
    m_networkInterface->lineEdit()->setPlaceholderText(
        lang.text(TextId::NetworkInterfacePlaceholder, QString::fromLatin1(InterfacePlaceholder)));
    m_networkInterface->setToolTip(
        lang.text(TextId::NetworkInterfaceToolTip, QString::fromLatin1(InterfaceToolTip)));
    m_labels[WakeMethodLabel]->setText(lang.text(TextId::WakeMethodLabel, QStringLiteral("Wake by:")));
    const TextId methodTexts[] = {TextId::WakeMethodUdp, TextId::WakeMethodEthernet, TextId::WakeMethodBoth};
    for (int i = 0; i < 3; ++i)
        m_wakeMethod->setItemText(i, lang.text(methodTexts[i], QString::fromLatin1(WakeMethodTexts[i])));
    m_wakeMethod->setToolTip(lang.text(TextId::WakeMethodToolTip, QString::fromLatin1(WakeMethodToolTip)));
    m_wakeOnDemand->setText(lang.text(TextId::WakeOnDemandCheck, QString::fromLatin1(WakeOnDemandText)));
    showSecureOnStored(m_secureOnStored);
    okButton()->setText(lang.text(TextId::Ok, missing));
    cancelButton()->setText(lang.text(TextId::Cancel, missing));
}

void HostPropertiesDialog::showEvent(QShowEvent* event)
{
    DialogFrame::showEvent(event);
    // The whole dialog on the screen it opens on: lower where it would be taller, the fields scroll.
    const QScreen* shown = screen();
    if (!shown)
        return;
    const QRect area = shown->availableGeometry();
    const int frame = frameGeometry().height() - height();
    resize(width(), std::min(sizeHint().height(), area.height() - frame));
    QRect placed = frameGeometry();
    placed.moveTop(
        std::clamp(placed.top(), area.top(), std::max(area.top(), area.bottom() - placed.height())));
    move(placed.topLeft());
}

void HostPropertiesDialog::fillNetworkInterfaces()
{
    // The machine's cards as they are now: a card may have come since the dialog was made.
    const QString typed = m_networkInterface->currentText();
    m_networkInterface->clear();
    m_networkInterface->addItem(QString());
    for (const QNetworkInterface& network : QNetworkInterface::allInterfaces()) {
        if (!network.flags().testFlag(QNetworkInterface::IsLoopBack))
            m_networkInterface->addItem(network.name());
    }
    m_networkInterface->setCurrentText(typed);
}

void HostPropertiesDialog::prepareNewHost()
{
    fillNetworkInterfaces();
    m_services.log.debug(QStringLiteral("modMain::OpenNewHostDlg()"));
    // Without a language file (fail-safe start) the built-in texts stand in for the missing ones.
    const Language& lang = m_services.lang;
    const bool builtIn = lang.languageLoadFailed() || lang.currentLanguageFile().isEmpty();
    setWindowTitle(builtIn ? QStringLiteral("New host") : lang.text(TextId::NewHost, Language::Missing));
    m_currentHost = -1;
    hostNameEdit->clear();
    ipAddressEdit->clear();
    macAddressEdit->clear();
    m_checkPorts->clear();
    m_networkInterface->setCurrentText(QString());
    m_wakeMethod->setCurrentIndex(WakeByUdp);
    m_wakeOnDemand->setChecked(false);
    m_secureOn->clear();
    m_secureOnEdited = false;
    showSecureOnStored(false);
    infoLabel->setText(builtIn ? QStringLiteral("Enter the details of the new host and click OK.")
                               : lang.text(TextId::NewHostIntroduction, Language::Missing));
    hostIconPicture->clear();
    hostIconPicture->hide();
    subnetAddressEdit->clear();
    subnetMaskEdit->clear();
    hostNameEdit->setFocus();
}

void HostPropertiesDialog::prepareHost(qint32 hostIndex, const QString& itemText)
{
    fillNetworkInterfaces();
    m_services.log.debug(QStringLiteral("modMain::OpenHostPropertiesDlg()"));
    const HostRecord& host = m_rules.inventory().hostTable.at(hostIndex);
    setWindowTitle(itemText + QStringLiteral(" (") + host.ipAddress + QLatin1Char(')'));
    setForm(m_rules.formOf(hostIndex));
    m_icons.setCurrentIcon(m_icons.positionOf(host.iconFile));
    m_currentHost = hostIndex;
    refreshPropertiesDialog();
    updateIconPreview();
    hostNameEdit->setFocus();
}

// Runs from prepareHost and at every status pass, also while a kept dialog is hidden. It renews
// only the picture and the status line, so a pass never overwrites what the user is typing.
void HostPropertiesDialog::refreshPropertiesDialog()
{
    // The table may have changed since the dialog opened, so the index is checked at each call.
    // The upper bound itself is still valid: with a bound of 4, host 4 is shown and 5 is not.
    if (m_currentHost < 0 || m_currentHost > m_rules.inventory().hostTable.upperBound())
        return;
    const HostRecord& host = m_rules.inventory().hostTable.at(m_currentHost);
    const QPixmap picture = m_pictures.hostPicture(host, false);
    if (!picture.isNull())
        hostIconPicture->setPixmap(
            picture.scaled(PictureSize, PictureSize, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    infoLabel->setText(host.statusText);
    // Without a pixmap the field is hidden, and the status text gets the whole row.
    hostIconPicture->setVisible(!hostIconPicture->pixmap().isNull());
}

void HostPropertiesDialog::showHistory(Services& services, const HistoryStore& store)
{
    if (!m_history) {
        auto* box = new QGroupBox(services.lang.text(TextId::HistoryTitle, QStringLiteral("History")), this);
        box->setObjectName(QStringLiteral("historyBox"));
        auto* layout = new QVBoxLayout(box);
        m_history = new HostHistoryPanel(services, store, box);
        layout->addWidget(m_history);
        body()->addWidget(box);
    }
    m_history->showHost(hostNameEdit->text());
}

void HostPropertiesDialog::updateIconPreview()
{
    const QString name = m_icons.chosenName();
    const QPixmap picture = m_pictures.iconPicture(name);
    // Covers an empty name as well as one that yields no picture. The position goes to the log,
    // and the method ends before it would scale a null pixmap.
    if (name.isEmpty() || picture.isNull()) {
        m_services.log.debug(QStringLiteral("Error in frmHostProperties.UpdateIconPreview(): no picture - ") +
                             QString::number(m_icons.currentIcon()));
        return;
    }
    // Four pixels less than the field leave room for its frame. The proportions are kept, so a
    // picture of 32 by 16 becomes 44 by 22.
    iconPreviewPicture->setPixmap(
        picture.scaled(PictureSize - 4, PictureSize - 4, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    iconNameLabel->setText(name);
}

HostPropertiesForm HostPropertiesDialog::form() const
{
    HostPropertiesForm form;
    form.hostName = hostNameEdit->text();
    form.ipAddress = ipAddressEdit->text();
    form.subnetMask = subnetMaskEdit->text();
    form.subnetAddress = subnetAddressEdit->text();
    form.macAddress = macAddressEdit->text();
    form.comment = commentEdit->text();
    form.groups = groupsEdit->text();
    form.connectionIndex = connectionCombo->currentIndex();
    form.isDynamicHost = dynamicIpCheckBox->isChecked();
    form.notifyOnStateChanges = showNotificationCheckBox->isChecked();
    form.checkPorts = m_checkPorts->text();
    form.networkInterface = m_networkInterface->currentText();
    form.wakeMethod = m_wakeMethod->currentIndex();
    form.wakeOnDemand = m_wakeOnDemand->isChecked();
    form.secureOnPassword = m_secureOn->text();
    form.secureOnEdited = m_secureOnEdited;
    return form;
}

void HostPropertiesDialog::setForm(const HostPropertiesForm& form)
{
    hostNameEdit->setText(form.hostName);
    ipAddressEdit->setText(form.ipAddress);
    subnetMaskEdit->setText(form.subnetMask);
    subnetAddressEdit->setText(form.subnetAddress);
    macAddressEdit->setText(form.macAddress);
    commentEdit->setText(form.comment);
    groupsEdit->setText(form.groups);
    connectionCombo->setCurrentIndex(form.connectionIndex);
    dynamicIpCheckBox->setChecked(form.isDynamicHost);
    showNotificationCheckBox->setChecked(form.notifyOnStateChanges);
    m_checkPorts->setText(form.checkPorts);
    m_networkInterface->setCurrentText(form.networkInterface);
    m_wakeMethod->setCurrentIndex(form.wakeMethod >= WakeByUdp && form.wakeMethod <= WakeByUdpAndEthernet
                                      ? form.wakeMethod
                                      : WakeByUdp);
    m_wakeOnDemand->setChecked(form.wakeOnDemand);
    m_secureOn->setText(form.secureOnPassword);
    m_secureOnEdited = form.secureOnEdited;
}

void HostPropertiesDialog::setPowerSettingsHook(PowerSettings open)
{
    m_openPowerSettings = std::move(open);
    m_powerSettings->setVisible(bool(m_openPowerSettings));
}

// Changes the placeholder and not the text, so a password typed before the secret store answers is
// kept. The state is remembered for retranslate, which has to rebuild the placeholder in another
// language.
void HostPropertiesDialog::showSecureOnStored(bool stored)
{
    m_secureOnStored = stored;
    const Language& lang = m_services.lang;
    // Fail-safe mode is tested here as well, because this method also runs outside retranslate,
    // which is skipped in that mode.
    const bool builtIn = m_failSafe || lang.languageLoadFailed() || lang.currentLanguageFile().isEmpty();
    const char* const text = stored ? SecureOnStored : SecureOnNone;
    m_secureOn->setPlaceholderText(builtIn ? QString::fromLatin1(text)
                                           : lang.text(stored ? TextId::SecureOnStored : TextId::SecureOnNone,
                                                       QString::fromLatin1(text)));
}

void HostPropertiesDialog::confirm()
{
    m_services.log.debug(QStringLiteral("frmHostProperties::cmdOk_Click()"));
    // A negative result means that nothing was accepted: the dialog stays open with the input and
    // the index unchanged, so the user can correct it and press OK again.
    if (m_rules.commit(form(), m_currentHost, m_icons.chosenName()) < 0)
        return;
    // Reset before accept, so that a status pass coming after the dialog has closed finds no open
    // host.
    m_currentHost = -1;
    accept();
}

// Only the index is reset. The fields keep what was typed, and the rules object is not called, as
// nothing was handed to it before OK.
void HostPropertiesDialog::cancel()
{
    m_currentHost = -1;
}

void HostPropertiesDialog::calculateSubnetAddress()
{
    subnetAddressEdit->setText(m_rules.subnetAddress(ipAddressEdit->text(), subnetMaskEdit->text()));
}
