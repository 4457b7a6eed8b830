#pragma once

#include <QImage>
#include <QString>

// `text` as a QR code (error correction level M), black on white with the
// quiet zone of four modules that readers need; `moduleSize` pixels a module.
// A null image when the text is too long for any QR code.
QImage qrCodeImage(const QString& text, int moduleSize);
