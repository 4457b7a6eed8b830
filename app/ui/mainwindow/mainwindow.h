#pragma once

#include "settings/windowsettings.h"
#include "ui/mainwindow/mainwindowparts.h"

#include <QMainWindow>

#include <functional>
#include <memory>

class GroupListWidget;
class HostListController;
class HostListView;
class HostSearchBar;
class ListSeam;
class MainWindowLists;
class MainWindowWakeView;
class QLabel;
class QListView;
class QSplitter;
class WakeView;

// The main window (frmWake): the group list, the search bar over the host
// list, the log list and the status bar. Its rules live in the pieces it holds (HostListController,
// GroupListWidget); the rest of the program reaches it through small seams
// (WindowSettings, WakeView, ListSeam) and its signals.
class MainWindow : public QMainWindow, public WindowSettings
{
    Q_OBJECT
public:
    explicit MainWindow(const MainWindowParts& parts, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Sets the captions from the loaded language file; the title keeps a loaded hosts file's name.
    void retranslate();
    // The title naming the loaded hosts file, kept through later translations.
    void setHostsFileCaption(const QString& caption);
    // Loads the overlays and host icons from the first ListIcons folder found.
    void loadHostIcons();

    // Decides what closing the window does: true keeps the program running (in the tray).
    void setCloseHandler(std::function<bool()> handler) { m_closeHandler = std::move(handler); }
    // Saves all settings; the log toggle and the view mode store themselves through it.
    void setSettingsSaver(std::function<void()> saver) { m_saveSettings = std::move(saver); }
    QAction* showLogAction() const { return m_showLogAction; }
    QMenu* viewMenu() const { return m_viewMenu; }
    const HostImageList& images() const { return m_images; }
    bool logViewVisible() const;
    // Panel 1 shows the selected host's line and wake texts, panel 2 the welcome line.
    void setStatusPanelText(int panel, const QString& text);
    QString statusPanelText(int panel) const;
    // Shows or hides the group list as UseGroupView says; the host list keeps its filter.
    void applyGroupView();

    ListSeam& listSeam();
    WakeView& wakeView();
    HostListController& hostList() { return *m_hostList; }
    HostListView& hostListView() { return *m_hostView; }
    HostSearchBar& searchBar() { return *m_searchBar; }
    GroupListWidget& groupList() { return *m_groupList; }

    void applyShowLog(bool visible) override;
    bool showLogChecked() const override;
    bool applyRefreshTime(qint32 milliseconds) override;
    void applyWindowState(qint16 state) override;
    qint16 windowState() const override;
    void applyWindowSize(double widthTwips, double heightTwips) override;
    void applyWindowPosition(double leftTwips, double topTwips) override;
    QRectF windowGeometry() const override;
    QSizeF screenSize() const override;
    void applyColumnWidths(const std::array<double, 6>& widths) override;
    std::array<double, 6> columnWidths() const override;

signals:
    // File > Exit: the exit timer ends the program.
    void exitRequested();
    // Enter or a double click on the host list (the host properties dialog).
    void openPropertiesRequested();
    // Upper-case W over the host list: these hosts, in list order.
    void wakeRequested(const QList<qint32>& hosts);
    // Right button released over the host list (Edit menu) or the group list (group menu).
    void editMenuRequested(const QPoint& globalPos);
    void groupMenuRequested(const QPoint& globalPos);

private slots:
    void toggleLog();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildViewMenu();
    void saveSettings();

    Services& m_services;
    AppSettings& m_settings;
    HostImageList& m_images;
    QSplitter* m_splitter;
    GroupListWidget* m_groupList;
    HostListView* m_hostView;
    HostSearchBar* m_searchBar;
    HostListController* m_hostList;
    QListView* m_logView;
    QAction* m_showLogAction;
    QMenu* m_viewMenu = nullptr;
    QMenu* m_viewModesMenu = nullptr;
    QList<QAction*> m_viewModeActions;
    QAction* m_showGroupsAction = nullptr;
    QAction* m_autoArrangeAction = nullptr;
    QAction* m_oneIconAction = nullptr;
    QAction* m_arrangeAction = nullptr;
    QAction* m_searchAction = nullptr;
    QLabel* m_statusPanels[2];
    QString m_hostsFileCaption;
    std::function<bool()> m_closeHandler;
    std::function<void()> m_saveSettings;
    std::unique_ptr<MainWindowLists> m_lists;
    std::unique_ptr<MainWindowWakeView> m_wakeView;
};
