#pragma once

#include "persist/windowsettings.h"
#include "wake/wakeview.h"

#include <QMainWindow>

#include <functional>

class AppContext;
class QLabel;
class QListView;

// The main window (frmWake). For now it shows the log view; the host list,
// menus and tray join it as they are built.
class MainWindow : public QMainWindow, public WindowSettings, public WakeView
{
    Q_OBJECT
public:
    explicit MainWindow(AppContext& app, QWidget* parent = nullptr);

    // Sets the captions from the loaded language file.
    void Translate();

    // Decides what closing the window does: true keeps the program running (in the tray).
    void setCloseHandler(std::function<bool()> handler) { m_closeHandler = std::move(handler); }
    // Saves all settings; the log toggle stores its check mark through it.
    void setSettingsSaver(std::function<void()> saver) { m_saveSettings = std::move(saver); }
    QAction* showLogAction() const { return m_showLogAction; }
    bool logViewVisible() const;
    // Panel 1 shows the selected host's line and wake texts, panel 2 the welcome line.
    void setStatusPanelText(int panel, const QString& text);

    // Until the host list exists, no host is selected and no item shows a state.
    void showStatusText(const QString& text) override { setStatusPanelText(1, text); }
    QList<qint32> selectedHostIndexes() const override { return {}; }
    void showHostState(qint32) override {}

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

private slots:
    void mnuEditLog_Click();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    AppContext& m_app;
    QListView* m_logView;
    QAction* m_showLogAction;
    QAction* m_exitAction;
    QMenu* m_fileMenu;
    QMenu* m_editMenu;
    QLabel* m_statusPanels[2];
    std::function<bool()> m_closeHandler;
    std::function<void()> m_saveSettings;
    std::array<double, 6> m_columnWidths{};
};
