#pragma once

#include <QObject>

class QIcon;
class QMenu;
class QString;

// What the program needs of the desktop's notification area: an icon with a
// tooltip and a menu, balloons, and the clicks on it. SystemTray is the real
// one; tests put a recorder in its place.
class TraySeam : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // The desktop has a notification area at all (it may come and go).
    virtual bool isAvailable() const = 0;
    virtual void show(const QIcon& icon, const QString& tooltip) = 0;
    virtual void hide() = 0;
    virtual bool isVisible() const = 0;
    // The menu opened by the right button.
    virtual void setMenu(QMenu* menu) = 0;
    // A balloon with the information icon, shown for `milliseconds`.
    virtual void showBalloon(const QString& title, const QString& text, int milliseconds) = 0;

signals:
    void clicked();
    void doubleClicked();
};
