/*
 * Turns text into a picture of a QR code: libqrencode builds the matrix of modules, which is then
 * painted pixel by pixel into a one-bit image.
 */
#include "ui/dialogs/programoptions/qrcode.h"

#include <qrencode.h>

#include <memory>

QImage qrCodeImage(const QString& text, int moduleSize)
{
    const QByteArray utf8 = text.toUtf8();
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeString8bit(utf8.constData(), 0, QR_ECLEVEL_M), &QRcode_free);
    if (!code)
        return {};
    constexpr int quietZone = 4;
    // The quiet zone counts on both sides: a symbol 21 modules wide gives 21 + 8 = 29, so 116
    // pixels at moduleSize 4.
    const int modules = code->width + 2 * quietZone;
    QImage image(modules * moduleSize, modules * moduleSize, QImage::Format_Mono);
    image.setColor(0, qRgb(255, 255, 255));
    image.setColor(1, qRgb(0, 0, 0));
    image.fill(0);
    for (int y = 0; y < code->width; ++y) {
        for (int x = 0; x < code->width; ++x) {
            // Only the lowest bit tells black from white; the others hold further facts about the
            // module.
            if (!(code->data[y * code->width + x] & 1))
                continue;
            for (int dy = 0; dy < moduleSize; ++dy) {
                for (int dx = 0; dx < moduleSize; ++dx)
                    image.setPixel((x + quietZone) * moduleSize + dx, (y + quietZone) * moduleSize + dy, 1);
            }
        }
    }
    return image;
}
