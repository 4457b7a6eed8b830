/*
 * Converts SecureOn passwords between text and raw bytes, and derives the key for storing them.
 * Parsing tries the six-byte notation first, then the four-byte one; formatting picks the notation
 * by length, so what it writes for six or four bytes parses back to the same bytes.
 */
#include "core/secureon.h"

#include <QRegularExpression>
#include <QStringList>

bool parseSecureOnPassword(const QString& text, QByteArray& bytes)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        bytes.clear();
        return true;
    }
    // `\1` repeats the first separator: "01:23-45:67:89:AB" fails, and an empty one lets twelve
    // bare digits match.
    static const QRegularExpression macLike(
        QStringLiteral("^[0-9A-Fa-f]{2}([:-]?)[0-9A-Fa-f]{2}(\\1[0-9A-Fa-f]{2}){4}$"));
    if (macLike.match(trimmed).hasMatch()) {
        QString digits = trimmed;
        digits.remove(QLatin1Char(':')).remove(QLatin1Char('-'));
        bytes = QByteArray::fromHex(digits.toLatin1());
        return true;
    }
    static const QRegularExpression ipv4Like(
        QStringLiteral("^(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})$"));
    const QRegularExpressionMatch match = ipv4Like.match(trimmed);
    if (!match.hasMatch())
        return false;
    QByteArray parsed;
    for (int i = 1; i <= 4; ++i) {
        const uint value = match.captured(i).toUInt();
        if (value > 255)
            return false;
        parsed.append(static_cast<char>(value));
    }
    bytes = parsed;
    return true;
}

QString formatSecureOnPassword(const QByteArray& bytes)
{
    if (bytes.size() == 6)
        return QString::fromLatin1(bytes.toHex(':').toUpper());
    if (bytes.size() == 4) {
        QStringList parts;
        // char may be signed: without the cast, 192 would be written as -64.
        for (const char byte : bytes)
            parts.append(QString::number(static_cast<quint8>(byte)));
        return parts.join(QLatin1Char('.'));
    }
    return {};
}

QString secureOnSecretKey(const QString& macAddress)
{
    // Separators drop out and letters become upper case: "aa:bb:cc:dd:ee:ff" and
    // "AA-BB-CC-DD-EE-FF" both give "SecureOn/AABBCCDDEEFF".
    QString digits;
    for (const QChar c : macAddress) {
        if (c.isDigit() || (c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f')))
            digits.append(c.toUpper());
    }
    return QStringLiteral("SecureOn/") + digits;
}
