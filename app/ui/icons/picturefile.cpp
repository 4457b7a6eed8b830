/*
 * Produces square images with a transparent background at a requested size. Raster files may hold
 * several images, from which the best match is picked and fitted; an SVG is drawn directly at the
 * target size. Failure is reported as a null image.
 */
#include "ui/icons/picturefile.h"

#include <QImageReader>
#include <QPainter>
#include <QSvgRenderer>

namespace {
QImage fitted(const QImage& image, int size)
{
    QImage result(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so the margins must be cleared first.
    result.fill(Qt::transparent);
    const QImage scaled = image.size() == QSize(size, size)
                              ? image
                              : image.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // A 48x24 image at size 32 is scaled to 32x16 and drawn at y = 8.
    QPainter painter(&result);
    painter.drawImage((size - scaled.width()) / 2, (size - scaled.height()) / 2, scaled);
    return result;
}
} // namespace

QImage readPictureAt(const QString& path, int size)
{
    QImageReader reader(path);
    QImage best;
    do {
        const QImage image = reader.read();
        if (image.isNull())
            break;
        const int edge = std::max(image.width(), image.height());
        const int bestEdge = best.isNull() ? 0 : std::max(best.width(), best.height());
        // Prefer the exact size, then the smallest larger one, then the largest.
        const bool better = best.isNull() || edge == size ||
                            (bestEdge != size && ((edge > size && (bestEdge < size || edge < bestEdge)) ||
                                                  (bestEdge < size && edge > bestEdge)));
        if (better)
            best = image;
    } while (reader.jumpToNextImage());
    return best.isNull() ? QImage() : fitted(best, size);
}

QImage renderSvgAt(const QString& path, int size)
{
    QSvgRenderer renderer(path);
    if (!renderer.isValid())
        return {};
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(0, 0, size, size));
    return image;
}
