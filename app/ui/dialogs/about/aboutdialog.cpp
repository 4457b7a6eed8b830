/*
 * Fills the shared dialog frame with the version, plug-in list, description and translator. The
 * constructor first sets built-in English texts, then lets retranslate replace them unless the
 * fail-safe flag is set, and sizes the window last, once the plug-in part has been shown or
 * hidden. Calling retranslate again later leaves the version and translator lines as the
 * constructor set them.
 */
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
    // Without this the painter's default pen would draw an outline around the blue square.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x1f, 0x3a, 0x5f));
    painter.drawRoundedRect(picture.rect(), 8, 8);
    QPen pen(Qt::white, 3.5, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // Angles count in sixteenths of a degree, counter-clockwise from three o'clock: the arc starts
    // at 120 degrees and spans 300, so it ends at 60 and leaves a gap of 60 degrees at the top.
    // The line that follows runs down through that gap at x = 20, the circle's centre.
    painter.drawArc(QRectF(9, 10, 22, 22), 120 * 16, 300 * 16);
    painter.drawLine(QPointF(20, 7), QPointF(20, 19));
    return picture;
}
} // namespace

AboutDialog::AboutDialog(Services& services, const std::optional<QStringList>& plugins, bool failSafe,
                         QWidget* parent)
    : DialogFrame(parent, false), versionLabel(new QLabel(this)),
      loadedPluginsLabel(new QLabel(QStringLiteral("Loaded Plugins:"), this)),
      pluginList(new QListWidget(this)), descriptionLabel(new QLabel(this)),
      translatorLabel(new QLabel(this)), m_services(services)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("Quorvel"));
    setHeading(QStringLiteral("Quorvel"), QString());
    okButton()->setText(QStringLiteral("Ok"));
    versionLabel->setText(AboutInfo::versionLine(services.lang));
    translatorLabel->setText(AboutInfo::translatorLine(services.lang));
    descriptionLabel->setWordWrap(true);
    descriptionLabel->setText(
        QStringLiteral("Quorvel is made by Tessvan. You may copy and pass it on free of "
                       "charge as long as it stays unchanged."));
    versionLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* picture = new QLabel(this);
    picture->setPixmap(logo());
    auto* top = new QHBoxLayout;
    top->addWidget(picture);
    top->addSpacing(8);
    top->addWidget(versionLabel, 1);
    body()->addLayout(top);
    body()->addSpacing(8);
    body()->addWidget(loadedPluginsLabel);
    body()->addWidget(pluginList);
    body()->addSpacing(8);
    body()->addWidget(descriptionLabel);
    body()->addSpacing(8);
    body()->addWidget(translatorLabel);
    // DialogFrame connects only the rejecting side, so OK has to be wired here to close the
    // window.
    connect(okButton(), &QPushButton::clicked, this, &QDialog::accept);
    if (!failSafe)
        retranslate();
    showPluginList(plugins);
    setMinimumWidth(560);
    centre();
}

void AboutDialog::retranslate()
{
    const Language& lang = m_services.lang;
    // Without a loaded language file the texts already shown stay.
    if (lang.languageLoadFailed() || lang.currentLanguageFile().isEmpty())
        return;
    setWindowTitle(lang.text(TextId::AboutQuorvel, false, true, false, Language::Missing).trimmed());
    okButton()->setText(lang.text(TextId::Ok, QStringLiteral("Ok")));
    descriptionLabel->setText(
        lang.text(TextId::AboutProgramLine, QStringLiteral("Quorvel, the Wake-on-LAN manager by Tessvan")) +
        QStringLiteral("\n\n") + lang.text(TextId::AboutLicence, Language::Missing));
    loadedPluginsLabel->setText(lang.text(TextId::LoadedPlugins, QStringLiteral("Loaded Plugins")) +
                                QLatin1Char(':'));
}

void AboutDialog::showPluginList(const std::optional<QStringList>& plugins)
{
    // Without a framework there is nothing to list: the window shrinks to the rest.
    loadedPluginsLabel->setVisible(plugins.has_value());
    pluginList->setVisible(plugins.has_value());
    pluginList->clear();
    // A list without entries leaves the box visible but empty.
    if (plugins)
        pluginList->addItems(*plugins);
}
