#pragma once

#include <QImage>
#include <QString>

// Reads the picture of an icon file at one size: the image of that size when
// the file has one (an .ico usually holds several), else the nearest larger
// (or the largest) scaled smoothly. Null when the file cannot be read.
QImage readPictureAt(const QString& path, int size);
// An SVG picture (built-in resources) rendered at one size.
QImage renderSvgAt(const QString& path, int size);
