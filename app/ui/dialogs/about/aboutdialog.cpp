#include "ui/dialogs/about/aboutdialog.h"

#include "core/services.h"
#include "lang/language.h"
#include "shell/aboutinfo.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// The program's logo: a power sign on the splash window's blue.
QPixmap logo()
{
    QPixmap picture(40, 40);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x1f, 0x3a, 0x5f));
    painter.drawRoundedRect(picture.rect(), 8, 8);
    QPen pen(Qt::white, 3.5, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawArc(QRectF(9, 10, 22, 22), 120 * 16, 300 * 16);
    painter.drawLine(QPointF(20, 7), QPointF(20, 19));
    return picture;
}
} // namespace

AboutDialog::AboutDialog(Services& services, const std::optional<QStringList>& plugins, bool failSafe,
                         QWidget* parent)
    : DialogFrame(parent, false), lblVersion(new QLabel(this)),
      lblLoadedPlugins(new QLabel(QStringLiteral("Loaded Plugins:"), this)),
      lstPlugins(new QListWidget(this)), lblDescription(new QLabel(this)), lblTransInfo(new QLabel(this)),
      m_services(services)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("Quorvel"));
    setHeading(QStringLiteral("Quorvel"), QString());
    okButton()->setText(QStringLiteral("Ok"));
    lblVersion->setText(AboutInfo::versionLine(services.lang));
    lblTransInfo->setText(AboutInfo::translatorLine(services.lang));
    lblDescription->setWordWrap(true);
    lblDescription->setText(QStringLiteral("Quorvel is made by Tessvan. You may copy and pass it on free of "
                                           "charge as long as it stays unchanged."));
    lblVersion->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* picture = new QLabel(this);
    picture->setPixmap(logo());
    auto* top = new QHBoxLayout;
    top->addWidget(picture);
    top->addSpacing(8);
    top->addWidget(lblVersion, 1);
    body()->addLayout(top);
    body()->addSpacing(8);
    body()->addWidget(lblLoadedPlugins);
    body()->addWidget(lstPlugins);
    body()->addSpacing(8);
    body()->addWidget(lblDescription);
    body()->addSpacing(8);
    body()->addWidget(lblTransInfo);
    connect(okButton(), &QPushButton::clicked, this, &QDialog::accept);
    if (!failSafe)
        Translate();
    ShowPluginList(plugins);
    setMinimumWidth(560);
    centre();
}

void AboutDialog::Translate()
{
    const Language& lang = m_services.lang;
    if (lang.LanguageLoadFailed() || lang.CurrentLanguageFile().isEmpty())
        return;
    setWindowTitle(lang.fGetText(51, false, true, false, Language::Missing).trimmed());
    okButton()->setText(lang.fGetText(0, QStringLiteral("Ok")));
    lblDescription->setText(lang.fGetText(52, QStringLiteral("Quorvel, the Wake-on-LAN manager by Tessvan")) +
                            QStringLiteral("\n\n") + lang.fGetText(53, Language::Missing));
    lblLoadedPlugins->setText(lang.fGetText(270, QStringLiteral("Loaded Plugins")) + QLatin1Char(':'));
}

void AboutDialog::ShowPluginList(const std::optional<QStringList>& plugins)
{
    // Without a framework there is nothing to list: the window shrinks to the rest.
    lblLoadedPlugins->setVisible(plugins.has_value());
    lstPlugins->setVisible(plugins.has_value());
    lstPlugins->clear();
    if (plugins)
        lstPlugins->addItems(*plugins);
}
