#include "icowriter.h"

#include <QBuffer>
#include <QImageReader>
#include <QTest>
#include <QtEndian>

namespace {
// A picture with every kind of pixel an icon has: clear, half-transparent and opaque, in
// colours that differ per channel, so a swapped channel or a flipped row shows.
QImage picture(int size)
{
    QImage image(size, size, QImage::Format_ARGB32);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const int alpha = (x + y) % 3 == 0 ? 0 : (x % 2 ? 255 : 128);
            image.setPixel(x, y, qRgba((x * 7) & 0xFF, (y * 13) & 0xFF, (x * y) & 0xFF, alpha));
        }
    }
    return image;
}

// Pixels compared as written: a clear pixel's colour does not matter, and a half-transparent one
// as Qt keeps it, premultiplied (the file holds straight alpha; the reader rounds through that).
bool samePixels(const QImage& read, const QImage& written, QString& difference)
{
    const QImage a = read.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < written.height(); ++y) {
        for (int x = 0; x < written.width(); ++x) {
            const QRgb want = written.pixel(x, y);
            const QRgb got = a.pixel(x, y);
            const bool same = qAlpha(want) == 0 ? qAlpha(got) == 0 : qPremultiply(got) == qPremultiply(want);
            if (!same) {
                difference = QStringLiteral("pixel %1,%2: %3, written %4")
                                 .arg(x)
                                 .arg(y)
                                 .arg(got, 8, 16, QLatin1Char('0'))
                                 .arg(want, 8, 16, QLatin1Char('0'));
                return false;
            }
        }
    }
    return true;
}

// The AND mask older readers use (Qt's reader takes the alpha channel instead): one bit per pixel,
// set where the pixel is clear, rows bottom-up and padded to 32 bits, after the colour rows.
bool maskMatches(const QByteArray& file, int index, const QImage& written, QString& difference)
{
    const auto entry = 6 + 16 * index;
    const auto size = qFromLittleEndian<quint32>(file.constData() + entry + 8);
    const auto offset = qFromLittleEndian<quint32>(file.constData() + entry + 12);
    const int w = written.width();
    const int h = written.height();
    const int stride = (w + 31) / 32 * 4;
    if (size != quint32(40 + w * h * 4 + stride * h) || offset + size > quint32(file.size())) {
        difference = QStringLiteral("picture %1 holds %2 bytes at %3").arg(index).arg(size).arg(offset);
        return false;
    }
    const char* mask = file.constData() + offset + 40 + w * h * 4;
    for (int row = 0; row < h; ++row) {
        for (int x = 0; x < w; ++x) {
            const bool set = (quint8(mask[row * stride + x / 8]) & (0x80 >> (x % 8))) != 0;
            if (set != (qAlpha(written.pixel(x, h - 1 - row)) == 0)) {
                difference = QStringLiteral("mask bit %1,%2").arg(x).arg(h - 1 - row);
                return false;
            }
        }
    }
    return true;
}
} // namespace

// The ICO files of the list icons, read back through Qt's own ICO reader.
class TestIcoWriter : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(QImageReader::supportedImageFormats().contains("ico")); }

    void readsBackThroughQt_data()
    {
        QTest::addColumn<QList<int>>("sizes");
        QTest::newRow("one small picture") << QList<int>{16};
        QTest::newRow("the list icon sizes") << QList<int>{16, 32, 48};
        // 20 pixels: mask rows padded to 32 bits; 256 is written as 0 in the directory.
        QTest::newRow("odd width and the largest") << QList<int>{20, 256};
    }

    void readsBackThroughQt()
    {
        QFETCH(QList<int>, sizes);
        QList<QImage> images;
        for (const int size : sizes)
            images.append(picture(size));
        QByteArray bytes = encodeIco(images);
        QBuffer buffer(&bytes);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        QImageReader reader(&buffer, "ico");
        QCOMPARE(reader.imageCount(), int(sizes.size()));
        for (qsizetype i = 0; i < images.size(); ++i) {
            QVERIFY(reader.jumpToImage(int(i)));
            const QImage read = reader.read();
            QVERIFY2(!read.isNull(), qPrintable(reader.errorString()));
            QCOMPARE(read.size(), images.at(i).size());
            QVERIFY(read.hasAlphaChannel());
            QString difference;
            QVERIFY2(samePixels(read, images.at(i), difference), qPrintable(difference));
            QVERIFY2(maskMatches(bytes, int(i), images.at(i), difference), qPrintable(difference));
        }
    }
};

QTEST_MAIN(TestIcoWriter)
#include "tst_icowriter.moc"
