/*
 * Forwards the tray interface to a QSystemTrayIcon, which is a child of this object and is deleted
 * with it. Calls go straight through to the icon, and its activations come back as the seam's own
 * signals.
 */
#include "ui/tray/systemtray.h"

#include <QSystemTrayIcon>

SystemTray::SystemTray(QObject* parent) : TraySeam(parent), m_icon(new QSystemTrayIcon(this))
{
    // Only double click and plain trigger are passed on; other reasons, such as a middle click,
    // are dropped.
    connect(m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::DoubleClick)
            emit doubleClicked();
        else if (reason == QSystemTrayIcon::Trigger)
            emit clicked();
    });
}

bool SystemTray::isAvailable() const
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void SystemTray::show(const QIcon& icon, const QString& tooltip)
{
    m_icon->setIcon(icon);
    m_icon->setToolTip(tooltip);
    m_icon->show();
}

void SystemTray::hide()
{
    m_icon->hide();
}

bool SystemTray::isVisible() const
{
    return m_icon->isVisible();
}

void SystemTray::setMenu(QMenu* menu)
{
    m_icon->setContextMenu(menu);
}

void SystemTray::showBalloon(const QString& title, const QString& text, int milliseconds)
{
    m_icon->showMessage(title, text, QSystemTrayIcon::Information, milliseconds);
}
