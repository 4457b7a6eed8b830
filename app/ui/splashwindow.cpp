/*
 * Paints the start-up picture in code, with the version text under the title, and closes it either
 * directly or through a single-shot timer.
 */
#include "ui/splashwindow.h"

#include <QPainter>

namespace {
QPixmap splashPicture(const QString& versionText)
{
    QPixmap picture(420, 180);
    picture.fill(QColor(0x1f, 0x3a, 0x5f));
    QPainter painter(&picture);
    painter.setPen(Qt::white);
    QFont title = painter.font();
    title.setPointSize(28);
    title.setBold(true);
    painter.setFont(title);
    // The title is centred in the upper 140 of 180 pixels, around y = 70; the version text below
    // uses the part from 90 down, around y = 135.
    painter.drawText(picture.rect().adjusted(0, 0, 0, -40), Qt::AlignCenter, QStringLiteral("Quorvel"));
    QFont small = painter.font();
    small.setPointSize(10);
    small.setBold(false);
    painter.setFont(small);
    painter.drawText(picture.rect().adjusted(0, 90, 0, 0), Qt::AlignCenter, versionText);
    return picture;
}
} // namespace

SplashWindow::SplashWindow(const QString& versionText)
    : QSplashScreen(splashPicture(versionText), Qt::WindowStaysOnTopHint)
{
    setWindowTitle(QStringLiteral("Quorvel"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    m_hideTimer.setSingleShot(true);
    m_hideTimer.setInterval(LingerMs);
    connect(&m_hideTimer, &QTimer::timeout, this, &QWidget::close);
}

// A repeated call with false restarts the full delay.
void SplashWindow::hideSplash(bool now)
{
    if (now)
        close();
    else
        m_hideTimer.start();
}
