#include "ui/dialogs/hostproperties/hostpropertiesdialog.h"

#include "core/hostinventory.h"
#include "core/logwriter.h"
#include "core/services.h"
#include "lang/language.h"
#include "ui/dialogs/common/hostpictures.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace {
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
};
constexpr int PictureSize = 48;
} // namespace

HostPropertiesDialog::HostPropertiesDialog(Services& services, HostProperties& rules,
                                           const HostPictures& pictures, bool failSafe, QWidget* parent)
    : DialogFrame(parent), txtHostName(new QLineEdit(this)), txtIPAdress(new QLineEdit(this)),
      TxtSubnetMask(new QLineEdit(this)), txtSubnetAddress(new QLineEdit(this)),
      txtMacAdress(new QLineEdit(this)), txtComment(new QLineEdit(this)), txtGroups(new QLineEdit(this)),
      cboConnection(new QComboBox(this)), chkDynIP(new QCheckBox(this)),
      chkShowNotification(new QCheckBox(this)), picIconPreview(new QLabel(this)),
      lblIconName(new QLabel(this)), cmdIcUp(new QToolButton(this)), cmdIcDown(new QToolButton(this)),
      cmdCalcSubnetAddr(new QToolButton(this)), picHostIcon(new QLabel(this)), lblInfo(new QLabel(this)),
      m_services(services), m_rules(rules), m_pictures(pictures), m_icons(pictures.iconNames()),
      m_checkPorts(new QLineEdit(this)), m_secureOn(new QLineEdit(this))
{
    setObjectName(QStringLiteral("frmHostProperties"));
    setHeading(QStringLiteral("Quorvel - Host properties"),
               QStringLiteral("On this page you can create or modify a host. Please note that you have not "
                              "installed or selected any language file."));
    static const char* const builtIn[] = {
        "Host Name:", "IP Address:",      "Subnet Mask:", "Subnet Address:", "Mac Address:", "Comment:",
        "Group(s):",  "Connection type:", "Icon:"};
    for (int i = 0; i <= IconLabel; ++i)
        m_labels[i] = new QLabel(QString::fromLatin1(builtIn[i]), this);
    chkDynIP->setText(QStringLiteral("Use dynamic host name (changing IP)"));
    chkShowNotification->setText(QStringLiteral("Notify on state changes"));
    txtMacAdress->setPlaceholderText(QStringLiteral("00-11-22-33-44-55"));
    txtMacAdress->setMaxLength(64);

    cmdCalcSubnetAddr->setArrowType(Qt::LeftArrow);
    cmdCalcSubnetAddr->setToolTip(QStringLiteral("IP address AND subnet mask"));
    cmdIcUp->setArrowType(Qt::LeftArrow);
    cmdIcDown->setArrowType(Qt::RightArrow);
    picIconPreview->setFixedSize(PictureSize, PictureSize);
    picIconPreview->setAlignment(Qt::AlignCenter);
    picIconPreview->setFrameShape(QFrame::StyledPanel);
    picHostIcon->setFixedSize(PictureSize, PictureSize);
    picHostIcon->setAlignment(Qt::AlignCenter);
    lblIconName->setMinimumWidth(160);
    lblInfo->setWordWrap(true);

    auto* form = new QFormLayout;
    form->setHorizontalSpacing(12);
    form->addRow(m_labels[HostNameLabel], txtHostName);
    form->addRow(m_labels[IpLabel], txtIPAdress);
    form->addRow(QString(), chkDynIP);
    form->addRow(m_labels[MaskLabel], TxtSubnetMask);
    auto* subnetRow = new QHBoxLayout;
    subnetRow->addWidget(txtSubnetAddress, 1);
    subnetRow->addWidget(cmdCalcSubnetAddr);
    form->addRow(m_labels[SubnetLabel], subnetRow);
    form->addRow(m_labels[MacLabel], txtMacAdress);
    form->addRow(m_labels[CommentLabel], txtComment);
    form->addRow(m_labels[GroupsLabel], txtGroups);
    form->addRow(m_labels[ConnectionLabel], cboConnection);
    m_checkPorts->setObjectName(QStringLiteral("checkPorts"));
    m_checkPorts->setPlaceholderText(QStringLiteral("22,3389,445"));
    m_checkPorts->setToolTip(QStringLiteral("TCP ports that also show the host Online when a connection is "
                                            "accepted or refused, for hosts that drop echo requests"));
    form->addRow(QStringLiteral("TCP check ports:"), m_checkPorts);
    m_secureOn->setObjectName(QStringLiteral("secureOnPassword"));
    m_secureOn->setEchoMode(QLineEdit::Password);
    m_secureOn->setToolTip(
        QStringLiteral("Sent after the magic packet, for network cards that ask for one: six "
                       "bytes like a MAC address or four like an IPv4 address. Kept in the "
                       "desktop's secret store, never in the hosts file."));
    connect(m_secureOn, &QLineEdit::textEdited, this, [this] { m_secureOnEdited = true; });
    form->addRow(QStringLiteral("SecureOn password:"), m_secureOn);
    showSecureOnStored(false);
    auto* iconRow = new QHBoxLayout;
    iconRow->addWidget(cmdIcUp);
    iconRow->addWidget(picIconPreview);
    iconRow->addWidget(cmdIcDown);
    iconRow->addSpacing(6);
    iconRow->addWidget(lblIconName, 1);
    form->addRow(m_labels[IconLabel], iconRow);
    form->addRow(QString(), chkShowNotification);
    body()->addLayout(form);

    auto* status = new QGroupBox(this);
    auto* statusRow = new QHBoxLayout(status);
    statusRow->addWidget(picHostIcon);
    statusRow->addWidget(lblInfo, 1);
    body()->addWidget(status);

    setTabOrder(txtHostName, txtIPAdress);
    setTabOrder(txtIPAdress, chkDynIP);
    setTabOrder(chkDynIP, TxtSubnetMask);
    setTabOrder(TxtSubnetMask, txtSubnetAddress);
    setTabOrder(txtSubnetAddress, cmdCalcSubnetAddr);
    setTabOrder(cmdCalcSubnetAddr, txtMacAdress);
    setTabOrder(txtMacAdress, txtComment);
    setTabOrder(txtComment, txtGroups);
    setTabOrder(txtGroups, cboConnection);
    setTabOrder(cboConnection, m_checkPorts);
    setTabOrder(m_checkPorts, m_secureOn);
    setTabOrder(m_secureOn, cmdIcUp);
    setTabOrder(cmdIcUp, cmdIcDown);
    setTabOrder(cmdIcDown, chkShowNotification);
    setTabOrder(chkShowNotification, okButton());
    setTabOrder(okButton(), cancelButton());

    connect(okButton(), &QPushButton::clicked, this, &HostPropertiesDialog::cmdOk_Click);
    connect(this, &QDialog::rejected, this, &HostPropertiesDialog::cmdCancel_Click);
    connect(cmdCalcSubnetAddr, &QToolButton::clicked, this, &HostPropertiesDialog::cmdCalcSubnetAddr_Click);
    connect(cmdIcDown, &QToolButton::clicked, this, [this] {
        m_icons.stepDown();
        UpdateIconPreview();
    });
    connect(cmdIcUp, &QToolButton::clicked, this, [this] {
        m_icons.stepUp();
        UpdateIconPreview();
    });
    // Without icons there is nothing to step through.
    cmdIcUp->setEnabled(m_icons.canStep());
    cmdIcDown->setEnabled(m_icons.canStep());

    // Translate also fills the connection list, in any case.
    cboConnection->addItems(HostProperties::connectionTexts(m_services));
    if (!failSafe)
        Translate();
    UpdateIconPreview();
    centre();
}

void HostPropertiesDialog::Translate()
{
    const Language& lang = m_services.lang;
    cboConnection->clear();
    cboConnection->addItems(HostProperties::connectionTexts(m_services));
    cboConnection->setCurrentIndex(0);
    if (lang.LanguageLoadFailed() || lang.CurrentLanguageFile().isEmpty())
        return;
    const QString missing = Language::Missing;
    setHeading(lang.fGetText(176, missing), lang.fGetText(63, missing));
    m_labels[HostNameLabel]->setText(lang.fGetText(56, missing));
    m_labels[IpLabel]->setText(lang.fGetText(57, missing));
    m_labels[MaskLabel]->setText(lang.fGetText(175, missing));
    m_labels[SubnetLabel]->setText(lang.fGetText(174, missing));
    m_labels[MacLabel]->setText(lang.fGetText(64, missing));
    m_labels[CommentLabel]->setText(lang.fGetText(156, missing) + QLatin1Char(':'));
    m_labels[GroupsLabel]->setText(lang.fGetText(201, QStringLiteral("Group(s):")));
    m_labels[ConnectionLabel]->setText(lang.fGetText(236, missing) + QLatin1Char(':'));
    m_labels[IconLabel]->setText(lang.fGetText(237, missing) + QLatin1Char(':'));
    chkDynIP->setText(lang.fGetText(66, missing));
    chkShowNotification->setText(lang.fGetText(265, QStringLiteral("Notify on state changes")));
    okButton()->setText(lang.fGetText(0, missing));
    cancelButton()->setText(lang.fGetText(1, missing));
}

void HostPropertiesDialog::prepareNewHost()
{
    m_services.log.debug(QStringLiteral("modMain::OpenNewHostDlg()"));
    // Without a language file (fail-safe start) the built-in texts stand in for the missing ones.
    const Language& lang = m_services.lang;
    const bool builtIn = lang.LanguageLoadFailed() || lang.CurrentLanguageFile().isEmpty();
    setWindowTitle(builtIn ? QStringLiteral("New host") : lang.fGetText(20, Language::Missing));
    m_currentHost = -1;
    txtHostName->clear();
    txtIPAdress->clear();
    txtMacAdress->clear();
    m_checkPorts->clear();
    m_secureOn->clear();
    m_secureOnEdited = false;
    showSecureOnStored(false);
    lblInfo->setText(builtIn ? QStringLiteral("Enter the details of the new host and click OK.")
                             : lang.fGetText(21, Language::Missing));
    picHostIcon->clear();
    picHostIcon->hide();
    txtSubnetAddress->clear();
    TxtSubnetMask->clear();
    txtHostName->setFocus();
}

void HostPropertiesDialog::prepareHost(qint32 hostIndex, const QString& itemText)
{
    m_services.log.debug(QStringLiteral("modMain::OpenHostPropertiesDlg()"));
    const HostRecord& host = m_rules.inventory().HostTable.at(hostIndex);
    setWindowTitle(itemText + QStringLiteral(" (") + host.IPAddress + QLatin1Char(')'));
    setForm(m_rules.formOf(hostIndex));
    m_icons.setCurrentIcon(m_icons.positionOf(host.IconFile));
    m_currentHost = hostIndex;
    fRefreshPropertyDlgInformation();
    UpdateIconPreview();
    txtHostName->setFocus();
}

void HostPropertiesDialog::fRefreshPropertyDlgInformation()
{
    if (m_currentHost < 0 || m_currentHost > m_rules.inventory().HostTable.upperBound())
        return;
    const HostRecord& host = m_rules.inventory().HostTable.at(m_currentHost);
    const QPixmap picture = m_pictures.hostPicture(host, false);
    if (!picture.isNull())
        picHostIcon->setPixmap(
            picture.scaled(PictureSize, PictureSize, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    lblInfo->setText(host.StatusText);
    picHostIcon->setVisible(!picHostIcon->pixmap().isNull());
}

void HostPropertiesDialog::UpdateIconPreview()
{
    const QString name = m_icons.chosenName();
    const QPixmap picture = m_pictures.iconPicture(name);
    if (name.isEmpty() || picture.isNull()) {
        m_services.log.debug(QStringLiteral("Error in frmHostProperties.UpdateIconPreview(): no picture - ") +
                             QString::number(m_icons.iCurrentIcon()));
        return;
    }
    picIconPreview->setPixmap(
        picture.scaled(PictureSize - 4, PictureSize - 4, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    lblIconName->setText(name);
}

HostPropertiesForm HostPropertiesDialog::form() const
{
    HostPropertiesForm form;
    form.HostName = txtHostName->text();
    form.IPAddress = txtIPAdress->text();
    form.SubnetMask = TxtSubnetMask->text();
    form.SubnetAddress = txtSubnetAddress->text();
    form.MACAddress = txtMacAdress->text();
    form.Comment = txtComment->text();
    form.Groups = txtGroups->text();
    form.connectionIndex = cboConnection->currentIndex();
    form.IsDynamicHost = chkDynIP->isChecked();
    form.NotifyOnStateChanges = chkShowNotification->isChecked();
    form.CheckPorts = m_checkPorts->text();
    form.SecureOnPassword = m_secureOn->text();
    form.SecureOnEdited = m_secureOnEdited;
    return form;
}

void HostPropertiesDialog::setForm(const HostPropertiesForm& form)
{
    txtHostName->setText(form.HostName);
    txtIPAdress->setText(form.IPAddress);
    TxtSubnetMask->setText(form.SubnetMask);
    txtSubnetAddress->setText(form.SubnetAddress);
    txtMacAdress->setText(form.MACAddress);
    txtComment->setText(form.Comment);
    txtGroups->setText(form.Groups);
    cboConnection->setCurrentIndex(form.connectionIndex);
    chkDynIP->setChecked(form.IsDynamicHost);
    chkShowNotification->setChecked(form.NotifyOnStateChanges);
    m_checkPorts->setText(form.CheckPorts);
    m_secureOn->setText(form.SecureOnPassword);
    m_secureOnEdited = form.SecureOnEdited;
}

void HostPropertiesDialog::showSecureOnStored(bool stored)
{
    m_secureOn->setPlaceholderText(stored ? QStringLiteral("stored (type to replace; clear to remove)")
                                          : QStringLiteral("none"));
}

void HostPropertiesDialog::cmdOk_Click()
{
    m_services.log.debug(QStringLiteral("frmHostProperties::cmdOk_Click()"));
    if (m_rules.commit(form(), m_currentHost, m_icons.chosenName()) < 0)
        return;
    m_currentHost = -1;
    accept();
}

void HostPropertiesDialog::cmdCancel_Click()
{
    m_currentHost = -1;
}

void HostPropertiesDialog::cmdCalcSubnetAddr_Click()
{
    txtSubnetAddress->setText(m_rules.subnetAddress(txtIPAdress->text(), TxtSubnetMask->text()));
}
