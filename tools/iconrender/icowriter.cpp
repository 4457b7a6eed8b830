/*
 * Packs images into one ICO file. encodeIco() first turns each image into a bitmap block with
 * dibOf(), because the directory at the start of the file needs the size of each block, and then
 * writes header, directory and blocks in that order.
 */
#include "icowriter.h"

#include <QtEndian>

namespace {
void put16(QByteArray& out, quint16 value)
{
    char bytes[2];
    // Fixes the byte order to low byte first, whatever machine the tool runs on.
    qToLittleEndian(value, bytes);
    out.append(bytes, 2);
}

void put32(QByteArray& out, quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

// BITMAPINFOHEADER, bottom-up BGRA rows, then the 1-bit AND mask (rows padded to 32 bits).
QByteArray dibOf(const QImage& source)
{
    // Converts to colours that are not multiplied by alpha, since the pixels are copied out as
    // they are.
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    const int w = image.width();
    const int h = image.height();
    // Rounds a row up to whole 32-bit units: 16 pixels take 4 bytes and 48 pixels take 8.
    const int maskStride = ((w + 31) / 32) * 4;
    QByteArray out;
    put32(out, 40);
    put32(out, quint32(w));
    put32(out, quint32(h * 2)); // colour rows plus mask rows
    put16(out, 1);
    put16(out, 32);
    put32(out, 0);
    put32(out, quint32(w * h * 4 + maskStride * h));
    put32(out, 0);
    put32(out, 0);
    put32(out, 0);
    put32(out, 0);
    for (int y = h - 1; y >= 0; --y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            out.append(char(qBlue(line[x])));
            out.append(char(qGreen(line[x])));
            out.append(char(qRed(line[x])));
            out.append(char(qAlpha(line[x])));
        }
    }
    for (int y = h - 1; y >= 0; --y) {
        QByteArray row(maskStride, '\0');
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            // A set bit marks a fully transparent pixel, with the leftmost in the highest bit: x =
            // 10 sets 0x20 in byte 1.
            if (qAlpha(line[x]) == 0)
                row[x / 8] = char(row[x / 8] | (0x80 >> (x % 8)));
        }
        out.append(row);
    }
    return out;
}
} // namespace

QByteArray encodeIco(const QList<QImage>& images)
{
    QList<QByteArray> dibs;
    for (const QImage& image : images)
        dibs.append(dibOf(image));
    QByteArray out;
    put16(out, 0);
    put16(out, 1); // icon
    put16(out, quint16(images.size()));
    // The first block follows the 6-byte header and one 16-byte entry per image, so with four
    // images it starts at 70.
    quint32 offset = 6 + 16 * quint32(images.size());
    for (qsizetype i = 0; i < images.size(); ++i) {
        const QImage& image = images.at(i);
        // The size field is a single byte, in which 0 stands for 256.
        out.append(char(image.width() >= 256 ? 0 : image.width()));
        out.append(char(image.height() >= 256 ? 0 : image.height()));
        out.append('\0'); // no palette
        out.append('\0');
        put16(out, 1);
        put16(out, 32);
        put32(out, quint32(dibs.at(i).size()));
        put32(out, offset);
        offset += quint32(dibs.at(i).size());
    }
    // Same order as the directory entries, or their offsets would point to the wrong blocks.
    for (const QByteArray& dib : dibs)
        out.append(dib);
    return out;
}
