#pragma once

#include "ui/hostsfilewindow/hostsfileselection.h"

#include <QDialog>

#include <functional>

class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;

// The hosts-file window (frmHostsFile): the hosts files of the per-user data
// folder, create and delete, the standard file, and OK/Cancel. Its rules are
// HostsFileSelection's; the window only shows them.
class HostsFileWindow : public QDialog
{
    Q_OBJECT
public:
    HostsFileWindow(Services& services, AppSettings& settings, const HostsFolder& folder,
                    const QString& currentHostsFile, std::function<void()> saveSettings,
                    QWidget* parent = nullptr);

    // Shows the window modally; the chosen file's full path, empty when cancelled.
    QString choose();

    // The network scanner, shown over this window; until it is set "Scan Network" is disabled.
    void setScanNetwork(std::function<void(QWidget* parent)> scan);

    const HostsFileSelection& selection() const { return m_selection; }
    QListWidget* fileList() const { return m_list; }
    // Rebuilds the list from the folder, selecting `select` when it is listed.
    void refreshList(const QString& select = {});

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void createFile();
    void deleteFile();
    void scanNetwork();
    void useAsStandardFile();
    void useWizard();
    void acceptSelection();
    void cancelSelection();
    QString selectedName() const;
    void updateButtons();

    Services& m_services;
    HostsFileSelection m_selection;
    std::function<void(QWidget*)> m_scan;
    QListWidget* m_list;
    QLabel* m_standard;
    QPushButton* m_create;
    QPushButton* m_delete;
    QPushButton* m_scanButton;
    QPushButton* m_useAsStandard;
    QPushButton* m_useWizard;
    QPushButton* m_ok;
    QPushButton* m_cancel;
};
