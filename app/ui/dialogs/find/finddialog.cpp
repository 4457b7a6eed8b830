#include "ui/dialogs/find/finddialog.h"

#include "core/hostfinder.h"
#include "core/services.h"
#include "lang/language.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

FindDialog::FindDialog(Services& services, const HostInventory& inventory, HostListTarget& list,
                       bool failSafe, QWidget* parent)
    : DialogFrame(parent), byNameOption(new QRadioButton(QStringLiteral("Hostname:"), this)),
      byAddressOption(new QRadioButton(QStringLiteral("IP Address"), this)),
      hostNameEdit(new QLineEdit(this)), ipAddressEdit(new QLineEdit(this)), m_services(services),
      m_inventory(inventory), m_list(list)
{
    setObjectName(QStringLiteral("frmFind"));
    setWindowTitle(QStringLiteral("Find..."));
    // A small window: no header.
    headingLabel()->parentWidget()->hide();
    byNameOption->setChecked(true);
    // Set by hand to match the checked name option, because optionChanged is connected only
    // further down.
    ipAddressEdit->setEnabled(false);
    hostNameEdit->setMinimumWidth(220);
    auto* grid = new QGridLayout;
    grid->addWidget(byNameOption, 0, 0);
    grid->addWidget(hostNameEdit, 0, 1);
    grid->addWidget(byAddressOption, 1, 0);
    grid->addWidget(ipAddressEdit, 1, 1);
    grid->setColumnStretch(1, 1);
    body()->addLayout(grid);
    // Each call places its second widget after its first, so the pairs have to be listed in the
    // order the Tab key should follow.
    setTabOrder(byNameOption, hostNameEdit);
    setTabOrder(hostNameEdit, byAddressOption);
    setTabOrder(byAddressOption, ipAddressEdit);
    setTabOrder(ipAddressEdit, okButton());
    setTabOrder(okButton(), cancelButton());

    // One connection covers both buttons: they share a parent and exclude each other, so choosing
    // either one toggles this one.
    connect(byNameOption, &QRadioButton::toggled, this, &FindDialog::optionChanged);
    connect(okButton(), &QPushButton::clicked, this, &FindDialog::confirm);
    if (!failSafe)
        retranslate();
    centre();
}

void FindDialog::retranslate()
{
    const Language& lang = m_services.lang;
    // Without a loaded language file the texts already shown stay as they are.
    if (lang.languageLoadFailed() || lang.currentLanguageFile().isEmpty())
        return;
    setWindowTitle(lang.text(TextId::FindHost, Language::Missing));
    byNameOption->setText(lang.text(TextId::HostNameLabel, Language::Missing));
    byAddressOption->setText(lang.text(TextId::IpAddressLabel, Language::Missing));
    okButton()->setText(lang.text(TextId::Ok, Language::Missing));
    cancelButton()->setText(lang.text(TextId::Cancel, Language::Missing));
}

void FindDialog::optionChanged()
{
    hostNameEdit->setEnabled(byNameOption->isChecked());
    ipAddressEdit->setEnabled(!byNameOption->isChecked());
    (byNameOption->isChecked() ? hostNameEdit : ipAddressEdit)->setFocus();
}

void FindDialog::showEvent(QShowEvent* event)
{
    DialogFrame::showEvent(event);
    QLineEdit* edit = byNameOption->isChecked() ? hostNameEdit : ipAddressEdit;
    edit->setFocus(Qt::OtherFocusReason);
    edit->selectAll();
}

bool FindDialog::confirm()
{
    // The checked option alone decides which edit is read, so text left in the disabled one does
    // not affect the search.
    if (byNameOption->isChecked())
        return HostFinder::run(m_services, m_inventory, m_list, HostFinder::By::Name, hostNameEdit->text());
    return HostFinder::run(m_services, m_inventory, m_list, HostFinder::By::Address, ipAddressEdit->text());
}
