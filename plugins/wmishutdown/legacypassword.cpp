#include "legacypassword.h"

#include <array>

namespace {
// Code page 1252 at 0x80..0x9F; the five bytes it leaves undefined map to the control
// characters of the same number, as Windows' own conversion does.
constexpr std::array<char16_t, 32> High1252{
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};
constexpr int MaxKeyCharacters = 256;
} // namespace

QByteArray toAnsi(const QString& text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (const QChar c : text) {
        const char16_t code = c.unicode();
        char byte = '?';
        if (code < 0x80 || (code >= 0xA0 && code <= 0xFF)) {
            byte = char(code);
        } else {
            for (size_t i = 0; i < High1252.size(); ++i) {
                if (High1252[i] == code)
                    byte = char(0x80 + i);
            }
        }
        bytes.append(byte);
    }
    return bytes;
}

QString fromAnsi(const QByteArray& bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (const char byte : bytes) {
        const auto code = quint8(byte);
        text.append(code >= 0x80 && code < 0xA0 ? QChar(High1252[code - 0x80]) : QChar(char16_t(code)));
    }
    return text;
}

QByteArray rc4(const QByteArray& key, const QByteArray& data)
{
    if (key.isEmpty())
        return data;
    std::array<quint8, 256> state{};
    for (int i = 0; i < 256; ++i)
        state[i] = quint8(i);
    quint8 j = 0;
    for (int i = 0; i < 256; ++i) {
        j = quint8(j + state[i] + quint8(key[i % key.size()]));
        std::swap(state[i], state[j]);
    }
    QByteArray out(data.size(), Qt::Uninitialized);
    quint8 i = 0;
    j = 0;
    for (qsizetype n = 0; n < data.size(); ++n) {
        i = quint8(i + 1);
        j = quint8(j + state[i]);
        std::swap(state[i], state[j]);
        out[n] = char(quint8(data[n]) ^ state[quint8(state[i] + state[j])]);
    }
    return out;
}

QString cryptLegacyPassword(const QString& text, const QString& username)
{
    if (text.isEmpty() || username.isEmpty())
        return {};
    return fromAnsi(rc4(toAnsi(username.left(MaxKeyCharacters)), toAnsi(text)));
}
