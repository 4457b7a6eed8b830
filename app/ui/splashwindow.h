#pragma once

#include <QSplashScreen>
#include <QTimer>

// The borderless picture shown while the program starts, on top of other
// windows without taking the focus.
class SplashWindow : public QSplashScreen
{
    Q_OBJECT
public:
    static constexpr int LingerMs = 2000;

    explicit SplashWindow(const QString& versionText);

    // At once, or after LingerMs.
    void hideSplash(bool now);

private:
    QTimer m_hideTimer;
};
