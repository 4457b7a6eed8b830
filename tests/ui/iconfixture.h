#pragma once

#include <QColor>
#include <QDir>
#include <QImage>
#include <QString>
#include <QTemporaryDir>

// A ListIcons folder written by the test: tiny one-colour pictures, so a
// test can tell by a pixel which file a composed picture came from.
class IconFixture
{
public:
    IconFixture() { QDir(path()).mkpath(QStringLiteral("Overlays")); }

    QString path() const { return m_dir.path(); }

    // The eight overlays, each a 32x32 picture transparent but for one corner pixel.
    void writeOverlays()
    {
        for (const char* name : {"overlay_timer", "overlay_group", "overlay_bt", "overlay_lan",
                                 "overlay_other", "overlay_usb", "overlay_vpn", "overlay_wlan"}) {
            QImage image(32, 32, QImage::Format_ARGB32);
            image.fill(Qt::transparent);
            image.setPixel(0, 0, qRgb(255, 255, 255));
            image.save(QDir(path()).filePath(QStringLiteral("Overlays/") + QLatin1String(name) +
                                             QLatin1String(".ico")),
                       "ICO");
        }
    }

    // A host icon file of one colour (format from the extension: .ico or .png).
    void writeIcon(const QString& fileName, const QColor& colour)
    {
        QImage image(32, 32, QImage::Format_ARGB32);
        image.fill(colour);
        const QString format = fileName.section(QLatin1Char('.'), -1).toUpper();
        image.save(QDir(path()).filePath(fileName), format.toLatin1().constData());
    }

private:
    QTemporaryDir m_dir;
};
