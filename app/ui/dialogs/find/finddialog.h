#pragma once

#include "ui/dialogs/common/dialogframe.h"

class HostListTarget;
class QLineEdit;
class QRadioButton;
struct HostInventory;
struct Services;

// The find dialog (frmFind): a host name start or an exact IP address. It
// stays open after OK so that the user can search again.
class FindDialog : public DialogFrame
{
    Q_OBJECT
public:
    FindDialog(Services& services, const HostInventory& inventory, HostListTarget& list, bool failSafe,
               QWidget* parent = nullptr);

    void retranslate();
    // The search of OK; false when nothing was found.
    bool confirm();

    QRadioButton* byNameOption;
    QRadioButton* byAddressOption;
    QLineEdit* hostNameEdit;
    QLineEdit* ipAddressEdit;

protected:
    // The text box of the chosen option has the focus, its text selected: typing replaces it.
    void showEvent(QShowEvent* event) override;

private:
    void optionChanged();

    Services& m_services;
    const HostInventory& m_inventory;
    HostListTarget& m_list;
};
