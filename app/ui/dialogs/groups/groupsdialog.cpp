/*
 * Shows the rows of a GroupListEditor and turns clicks into calls on it. The editor holds the
 * names and the widget only a copy, so after a change fillGroupList rebuilds the list and the
 * selection has to be set again. OK commits the editor before closing. The constructor loads the
 * editor itself, while a kept dialog needs load and then fillGroupList before it is shown again.
 */
#include "ui/dialogs/groups/groupsdialog.h"

#include "core/grouplisteditor.h"
#include "core/services.h"
#include "lang/language.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

GroupsDialog::GroupsDialog(Services& services, GroupListEditor& editor, QWidget* parent)
    : DialogFrame(parent), groupList(new QListWidget(this)),
      addButton(new QPushButton(QStringLiteral("Add"), this)),
      removeButton(new QPushButton(QStringLiteral("Remove"), this)), m_services(services), m_editor(editor)
{
    setObjectName(QStringLiteral("frmGroups"));
    setWindowTitle(QStringLiteral("Groups"));
    setHeading(
        QStringLiteral("Quorvel - Modify Groups"),
        QStringLiteral("On this page you can modify the groups. Please note that you have not installed "
                       "or selected any language file."));
    groupList->setSelectionMode(QAbstractItemView::SingleSelection);
    // Both buttons get room for this word plus 24 pixels, so shorter texts from a language file do
    // not make them narrower.
    for (QPushButton* button : {addButton, removeButton})
        button->setMinimumWidth(button->fontMetrics().horizontalAdvance(QStringLiteral("Hinzufügen")) + 24);
    // Qt makes push buttons in a dialog auto-default. With that switched off, the Enter key does
    // not press Add or Remove merely because one has the focus.
    addButton->setAutoDefault(false);
    removeButton->setAutoDefault(false);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(addButton);
    buttons->addWidget(removeButton);
    buttons->addStretch(1);
    auto* row = new QHBoxLayout;
    row->addWidget(groupList, 1);
    row->addLayout(buttons);
    body()->addLayout(row);
    setTabOrder(groupList, addButton);
    setTabOrder(addButton, removeButton);
    setTabOrder(removeButton, okButton());
    setTabOrder(okButton(), cancelButton());

    connect(addButton, &QPushButton::clicked, this, [this] {
        // When add reports no change, the list is not rebuilt and keeps its selection.
        if (m_editor.add())
            fillGroupList();
    });
    connect(removeButton, &QPushButton::clicked, this, [this] {
        const int row = groupList->currentRow();
        // currentRow is -1 while no row is current.
        if (row < 0)
            return;
        m_editor.remove(row);
        fillGroupList();
        // The row that moved up is selected, or the new last one: after removing row 3 of rows 0
        // to 3, row 2 is current. Removing the only row gives -1, which selects nothing.
        groupList->setCurrentRow(qMin(row, groupList->count() - 1));
    });
    connect(groupList, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { renameRow(groupList->row(item)); });
    connect(okButton(), &QPushButton::clicked, this, [this] {
        // The commit comes before accept, so it has already run when exec returns to the caller.
        m_editor.commit();
        accept();
    });

    retranslate();
    m_editor.load();
    // Has to follow load, which gives the editor the names copied here.
    fillGroupList();
    resize(440, 360);
    centre();
    resize(440, 360);
}

void GroupsDialog::retranslate()
{
    const Language& lang = m_services.lang;
    if (lang.languageLoadFailed() || lang.currentLanguageFile().isEmpty())
        return;
    setWindowTitle(lang.text(TextId::Groups, QStringLiteral("Groups")));
    setHeading(lang.text(TextId::EditGroups, QStringLiteral("Edit Groups")),
               lang.text(TextId::GroupsIntroduction, Language::Missing));
    addButton->setText(lang.text(TextId::Add, QStringLiteral("Add")));
    removeButton->setText(lang.text(TextId::Remove, QStringLiteral("Remove")));
    okButton()->setText(lang.text(TextId::Ok, QStringLiteral("Ok")));
    cancelButton()->setText(lang.text(TextId::Cancel, QStringLiteral("Cancel")));
}

void GroupsDialog::fillGroupList()
{
    // Clearing also drops the current row, so callers that want a selection set it afterwards.
    groupList->clear();
    groupList->addItems(m_editor.names());
}

void GroupsDialog::renameRow(int row)
{
    if (!m_editor.rename(row))
        return;
    fillGroupList();
    // The last row is selected rather than the former position, which relies on the editor putting
    // a renamed group at the end.
    groupList->setCurrentRow(groupList->count() - 1);
}
