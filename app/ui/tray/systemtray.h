/*
 * Declares the adapter through which code that knows only TraySeam drives a desktop tray icon, so
 * that such code needs no QSystemTrayIcon itself.
 */
#pragma once

#include "ui/tray/trayseam.h"

class QSystemTrayIcon;

// The tray seam on QSystemTrayIcon.
class SystemTray : public TraySeam
{
    Q_OBJECT
public:
    explicit SystemTray(QObject* parent = nullptr);

    bool isAvailable() const override;
    void show(const QIcon& icon, const QString& tooltip) override;
    void hide() override;
    bool isVisible() const override;
    void setMenu(QMenu* menu) override;
    void showBalloon(const QString& title, const QString& text, int milliseconds) override;

private:
    QSystemTrayIcon* m_icon;
};
