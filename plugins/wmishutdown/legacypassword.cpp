/*
 * Converts a stored password to plain text or back in three steps: text to code page bytes, RC4
 * with the user name as key, bytes to text. Both directions run through cryptLegacyPassword, so
 * they undo each other only if the code page turns each byte into a character that maps back to
 * the same byte.
 */
#include "legacypassword.h"

#include "lang/windows1252.h"

#include <array>

namespace {
constexpr int MaxKeyCharacters = 256;
} // namespace

QByteArray toAnsi(const QString& text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (const QChar c : text)
        bytes.append(Windows1252::fromUnicode(c.unicode()));
    return bytes;
}

QString fromAnsi(const QByteArray& bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (const char byte : bytes)
        text.append(QChar(Windows1252::toUnicode(quint8(byte))));
    return text;
}

QByteArray rc4(const QByteArray& key, const QByteArray& data)
{
    // An empty key would make `i % key.size()` below a division by zero.
    if (key.isEmpty())
        return data;
    std::array<quint8, 256> state{};
    for (int i = 0; i < 256; ++i)
        state[i] = quint8(i);
    // The quint8 indexes wrap from 255 to 0, which gives the cipher's addition modulo 256.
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
    // Names that differ only after the 256th character give the same key.
    return fromAnsi(rc4(toAnsi(username.left(MaxKeyCharacters)), toAnsi(text)));
}
