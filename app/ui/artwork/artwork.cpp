/*
 * Turns the built-in SVG files into icons by drawing each one at several pixel sizes; an
 * unreadable file or an unknown command name gives a null icon.
 */
#include "ui/artwork/artwork.h"

#include <QFile>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

namespace {

// Rendered at fixed sizes so the icons look the same without an SVG icon engine plug-in.
QIcon renderedIcon(const QString& resource, std::initializer_list<int> sizes)
{
    QSvgRenderer renderer(resource);
    if (!renderer.isValid())
        return {};
    QIcon icon;
    for (const int size : sizes) {
        QPixmap pixmap(size, size);
        // A new pixmap's contents are undefined, so it is cleared before painting.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        renderer.render(&painter);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace

QIcon programIcon()
{
    // Drawn on the first call and shared afterwards; QPixmap needs the QGuiApplication to exist by
    // then.
    static const QIcon icon =
        renderedIcon(QStringLiteral(":/zuvo/app/quorvel.svg"), {16, 22, 24, 32, 48, 64, 128, 256});
    return icon;
}

QIcon commandIcon(const QString& name)
{
    const QString resource = QStringLiteral(":/zuvo/toolbar/") + name + QStringLiteral(".svg");
    if (!QFile::exists(resource))
        return {};
    return renderedIcon(resource, {16, 24, 32, 48});
}
