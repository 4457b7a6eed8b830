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
    : DialogFrame(parent), Option1(new QRadioButton(QStringLiteral("Hostname:"), this)),
      Option2(new QRadioButton(QStringLiteral("IP Address"), this)), txtHostName(new QLineEdit(this)),
      txtIPAdress(new QLineEdit(this)), m_services(services), m_inventory(inventory), m_list(list)
{
    setObjectName(QStringLiteral("frmFind"));
    setWindowTitle(QStringLiteral("Find..."));
    // A small window: no header.
    headingLabel()->parentWidget()->hide();
    Option1->setChecked(true);
    txtIPAdress->setEnabled(false);
    txtHostName->setMinimumWidth(220);
    auto* grid = new QGridLayout;
    grid->addWidget(Option1, 0, 0);
    grid->addWidget(txtHostName, 0, 1);
    grid->addWidget(Option2, 1, 0);
    grid->addWidget(txtIPAdress, 1, 1);
    grid->setColumnStretch(1, 1);
    body()->addLayout(grid);
    setTabOrder(Option1, txtHostName);
    setTabOrder(txtHostName, Option2);
    setTabOrder(Option2, txtIPAdress);
    setTabOrder(txtIPAdress, okButton());
    setTabOrder(okButton(), cancelButton());

    connect(Option1, &QRadioButton::toggled, this, &FindDialog::optionChanged);
    connect(okButton(), &QPushButton::clicked, this, &FindDialog::cmdOk_Click);
    if (!failSafe)
        Translate();
    centre();
}

void FindDialog::Translate()
{
    const Language& lang = m_services.lang;
    if (lang.LanguageLoadFailed() || lang.CurrentLanguageFile().isEmpty())
        return;
    setWindowTitle(lang.fGetText(55, Language::Missing));
    Option1->setText(lang.fGetText(56, Language::Missing));
    Option2->setText(lang.fGetText(57, Language::Missing));
    okButton()->setText(lang.fGetText(0, Language::Missing));
    cancelButton()->setText(lang.fGetText(1, Language::Missing));
}

void FindDialog::optionChanged()
{
    txtHostName->setEnabled(Option1->isChecked());
    txtIPAdress->setEnabled(!Option1->isChecked());
    (Option1->isChecked() ? txtHostName : txtIPAdress)->setFocus();
}

bool FindDialog::cmdOk_Click()
{
    if (Option1->isChecked())
        return HostFinder::run(m_services, m_inventory, m_list, HostFinder::By::Name, txtHostName->text());
    return HostFinder::run(m_services, m_inventory, m_list, HostFinder::By::Address, txtIPAdress->text());
}
