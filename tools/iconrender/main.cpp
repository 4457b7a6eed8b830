// Renders the program's SVG icon sources into the .ico files of ListIcons/
// and ListIcons/Overlays/ at build time, so that they sit in the same folder
// as users' own icon files and load the same way.
//
//   zuvo_iconrender HOST_SVG_DIR OVERLAY_SVG_DIR OUTPUT_LISTICONS_DIR
//
// Each host picture gives a pair: NAME_on.ico as drawn, NAME_off.ico with the
// state colours (screen and lights) swapped for their switched-off greys.

#include "icowriter.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

namespace {
const int Sizes[] = {16, 24, 32, 48};

// The colours that mean "running" in the host pictures, and what they become when the host is off.
const std::pair<const char*, const char*> OffPalette[] = {
    {"#3d9be0", "#4d5661"}, // screen
    {"#33d16b", "#8e979f"}, // status light
};

QList<QImage> render(const QByteArray& svg)
{
    QSvgRenderer renderer(svg);
    QList<QImage> images;
    if (!renderer.isValid())
        return images;
    for (const int size : Sizes) {
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, QRectF(0, 0, size, size));
        painter.end();
        images.append(image);
    }
    return images;
}

bool writeIco(const QByteArray& svg, const QString& target)
{
    const QList<QImage> images = render(svg);
    QFile out(target);
    if (images.isEmpty() || !out.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "zuvo_iconrender: cannot write %s\n", qPrintable(target));
        return false;
    }
    return out.write(encodeIco(images)) > 0;
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

int main(int argc, char** argv)
{
    // Runs during the build, where there is no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4) {
        std::fprintf(stderr, "usage: zuvo_iconrender HOST_SVG_DIR OVERLAY_SVG_DIR OUTPUT_DIR\n");
        return 2;
    }
    const QDir hostDir(args.at(1));
    const QDir overlayDir(args.at(2));
    QDir out(args.at(3));
    if (!out.mkpath(QStringLiteral("Overlays")))
        return 1;
    bool ok = true;
    for (const QString& name : hostDir.entryList({QStringLiteral("*.svg")}, QDir::Files)) {
        const QByteArray svg = readAll(hostDir.filePath(name));
        const QString base = name.chopped(4);
        QByteArray off = svg;
        for (const auto& [on, grey] : OffPalette)
            off.replace(on, grey);
        ok &= writeIco(svg, out.filePath(base + QStringLiteral("_on.ico")));
        ok &= writeIco(off, out.filePath(base + QStringLiteral("_off.ico")));
    }
    for (const QString& name : overlayDir.entryList({QStringLiteral("*.svg")}, QDir::Files))
        ok &= writeIco(readAll(overlayDir.filePath(name)),
                       out.filePath(QStringLiteral("Overlays/") + name.chopped(4) + QStringLiteral(".ico")));
    return ok ? 0 : 1;
}
