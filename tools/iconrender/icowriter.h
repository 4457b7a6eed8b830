#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>

// An ICO file with one 32-bit picture per image (alpha kept, plus the AND
// mask older readers want), sizes up to 256 pixels.
QByteArray encodeIco(const QList<QImage>& images);
