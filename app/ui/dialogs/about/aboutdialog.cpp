#include "ui/dialogs/about/aboutdialog.h"

#include "core/services.h"
#include "lang/language.h"
#include "shell/aboutinfo.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

AboutDialog::AboutDialog(Services& services, const std::optional<QStringList>& plugins, bool failSafe,
                         QWidget* parent)
    : DialogFrame(parent, false), lblVersion(new QLabel(this)),
      lblLoadedPlugins(new QLabel(QStringLiteral("Loaded Plugins:"), this)),
      lstPlugins(new QListWidget(this)), lblDescription(new QLabel(this)), lblTransInfo(new QLabel(this)),
      m_services(services)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("Quorvel"));
    setHeading(QStringLiteral("Quorvel"), QStringLiteral("Wake-on-LAN manager"));
    okButton()->setText(QStringLiteral("Ok"));
    lblVersion->setText(AboutInfo::versionLine(services.lang));
    lblTransInfo->setText(AboutInfo::translatorLine(services.lang));
    lblDescription->setWordWrap(true);
    lblDescription->setText(QStringLiteral("Quorvel is made by Tessvan. You may copy and pass it on free of "
                                           "charge as long as it stays unchanged."));
    lblVersion->setTextInteractionFlags(Qt::TextSelectableByMouse);
    body()->addWidget(lblVersion);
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
    setMinimumWidth(460);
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
