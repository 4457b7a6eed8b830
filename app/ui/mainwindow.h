#pragma once

#include "persist/windowsettings.h"

#include <QMainWindow>

class AppContext;
class QListView;

// The main window (frmWake). For now it shows the log view; the host list,
// menus and tray join it as they are built.
class MainWindow : public QMainWindow, public WindowSettings
{
    Q_OBJECT
public:
    explicit MainWindow(AppContext& app, QWidget* parent = nullptr);

    // Sets the captions from the loaded language file.
    void Translate();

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

private:
    AppContext& m_app;
    QListView* m_logView;
    QAction* m_showLogAction;
    std::array<double, 6> m_columnWidths{};
};
