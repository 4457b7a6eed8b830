#include "ui/dialogs/groups/groupsdialog.h"

#include "core/grouplisteditor.h"
#include "core/services.h"
#include "lang/language.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

GroupsDialog::GroupsDialog(Services& services, GroupListEditor& editor, QWidget* parent)
    : DialogFrame(parent), lstGroups(new QListWidget(this)),
      cmdAdd(new QPushButton(QStringLiteral("Add"), this)),
      cmdRemove(new QPushButton(QStringLiteral("Remove"), this)), m_services(services), m_editor(editor)
{
    setObjectName(QStringLiteral("frmGroups"));
    setWindowTitle(QStringLiteral("Groups"));
    setHeading(
        QStringLiteral("Quorvel - Modify Groups"),
        QStringLiteral("On this page you can modify the groups. Please note that you have not installed "
                       "or selected any language file."));
    lstGroups->setSelectionMode(QAbstractItemView::SingleSelection);
    for (QPushButton* button : {cmdAdd, cmdRemove})
        button->setMinimumWidth(button->fontMetrics().horizontalAdvance(QStringLiteral("Hinzufügen")) + 24);
    cmdAdd->setAutoDefault(false);
    cmdRemove->setAutoDefault(false);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(cmdAdd);
    buttons->addWidget(cmdRemove);
    buttons->addStretch(1);
    auto* row = new QHBoxLayout;
    row->addWidget(lstGroups, 1);
    row->addLayout(buttons);
    body()->addLayout(row);
    setTabOrder(lstGroups, cmdAdd);
    setTabOrder(cmdAdd, cmdRemove);
    setTabOrder(cmdRemove, okButton());
    setTabOrder(okButton(), cancelButton());

    connect(cmdAdd, &QPushButton::clicked, this, [this] {
        if (m_editor.add())
            FillGroupList();
    });
    connect(cmdRemove, &QPushButton::clicked, this, [this] {
        const int row = lstGroups->currentRow();
        if (row < 0)
            return;
        m_editor.remove(row);
        FillGroupList();
        lstGroups->setCurrentRow(qMin(row, lstGroups->count() - 1));
    });
    connect(lstGroups, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { renameRow(lstGroups->row(item)); });
    connect(okButton(), &QPushButton::clicked, this, [this] {
        m_editor.commit();
        accept();
    });

    Translate();
    m_editor.load();
    FillGroupList();
    resize(440, 360);
    centre();
    resize(440, 360);
}

void GroupsDialog::Translate()
{
    const Language& lang = m_services.lang;
    if (lang.LanguageLoadFailed() || lang.CurrentLanguageFile().isEmpty())
        return;
    setWindowTitle(lang.fGetText(205, QStringLiteral("Groups")));
    setHeading(lang.fGetText(208, QStringLiteral("Edit Groups")), lang.fGetText(209, Language::Missing));
    cmdAdd->setText(lang.fGetText(206, QStringLiteral("Add")));
    cmdRemove->setText(lang.fGetText(207, QStringLiteral("Remove")));
    okButton()->setText(lang.fGetText(0, QStringLiteral("Ok")));
    cancelButton()->setText(lang.fGetText(1, QStringLiteral("Cancel")));
}

void GroupsDialog::FillGroupList()
{
    lstGroups->clear();
    lstGroups->addItems(m_editor.names());
}

void GroupsDialog::renameRow(int row)
{
    if (!m_editor.rename(row))
        return;
    FillGroupList();
    lstGroups->setCurrentRow(lstGroups->count() - 1);
}
