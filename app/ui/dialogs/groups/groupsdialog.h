#pragma once

#include "ui/dialogs/common/dialogframe.h"

class GroupListEditor;
class QListWidget;
class QPushButton;
struct Services;

// The groups dialog (frmGroups): the list of group names with Add, Remove
// and rename by double click; GroupListEditor keeps the rows and writes them.
class GroupsDialog : public DialogFrame
{
    Q_OBJECT
public:
    GroupsDialog(Services& services, GroupListEditor& editor, QWidget* parent = nullptr);

    void retranslate();
    void fillGroupList();
    void renameRow(int row);

    QListWidget* groupList;
    QPushButton* addButton;
    QPushButton* removeButton;

private:
    Services& m_services;
    GroupListEditor& m_editor;
};
