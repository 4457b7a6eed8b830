#pragma once

#include <array>

// Code page 1252, the ANSI code page of western Windows systems: the one table that the
// program's text decoding and the plug-ins' old password format share. Header only, on
// nothing but the standard library, so that a plug-in can use it without the program's layers.
namespace Windows1252 {

// 0x80..0x9F, the only bytes where it differs from Latin-1; the five bytes it leaves
// undefined keep the C1 control character of the same number, as Windows decodes them.
inline constexpr std::array<char16_t, 32> High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

constexpr char16_t toUnicode(unsigned char byte)
{
    return byte >= 0x80 && byte <= 0x9F ? High[byte - 0x80] : char16_t(byte);
}

// The byte of `code`; '?' for a character the code page lacks, as Windows converts it.
constexpr char fromUnicode(char16_t code)
{
    if (code < 0x80 || (code >= 0xA0 && code <= 0xFF))
        return char(code);
    for (unsigned i = 0; i < High.size(); ++i) {
        if (High[i] == code)
            return char(0x80 + i);
    }
    return '?';
}

} // namespace Windows1252
