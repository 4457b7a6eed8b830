/*
 * Parses numbers and flags from hosts file texts without using the locale. The templates do the
 * work once for both char and char16_t, and the public overloads just pass in the pointers of
 * their view. The base is readNumber, which reports how far it got: leadingValue ignores that
 * position, while readWhole insists that nothing but blanks follows. readBoolean tries the two
 * words first and falls back to readWhole.
 */
#include "fileformats/hostsfilevalues.h"

#include "core/zuvoerror.h"

#include <algorithm>
#include <charconv>
#include <string>

namespace HostsFileValues {
namespace {

constexpr qint32 TypeMismatchNumber = 13;
constexpr qint32 OverflowNumber = 6;

template <typename Ch> bool isBlank(Ch c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

template <typename Ch> bool isDigit(Ch c)
{
    return c >= '0' && c <= '9';
}

// Reads a number at the front of [begin, end); `consumed` is where it ended,
// `begin` when there was none.
template <typename Ch> double readNumber(const Ch* begin, const Ch* end, const Ch*& consumed)
{
    const Ch* p = begin;
    while (p < end && isBlank(*p))
        ++p;
    const bool negative = p < end && *p == '-';
    if (p < end && (*p == '+' || *p == '-'))
        ++p;
    const Ch* number = p;
    // Decimal magnitude of the first significant digit, to tell overflow from underflow.
    qint64 magnitude = 0;
    bool significant = false;
    // The magnitude m places the value at 0.d... times ten to the m: "12.5" gives 2 and "0.05"
    // gives -1. Leading zeros do not count.
    while (p < end && isDigit(*p)) {
        significant = significant || *p != '0';
        magnitude += significant ? 1 : 0;
        ++p;
    }
    bool any = p > number;
    if (p < end && *p == '.') {
        const Ch* fraction = ++p;
        while (p < end && isDigit(*p)) {
            // Tested before `significant` is updated, so only zeros ahead of the first other digit
            // lower the magnitude.
            if (!significant && *p == '0')
                --magnitude;
            significant = significant || *p != '0';
            ++p;
        }
        any = any || p > fraction;
    }
    // Texts such as "", "-" or "." have no digit. Handing back `begin` instead of the position
    // after the sign is how callers learn that there was no number.
    if (!any) {
        consumed = begin;
        return 0;
    }
    if (p < end && (*p == 'e' || *p == 'E')) {
        const Ch* exponent = p + 1;
        const bool negativeExponent = exponent < end && *exponent == '-';
        if (exponent < end && (*exponent == '+' || *exponent == '-'))
            ++exponent;
        // An exponent mark without digits is not part of the number: "5e+" reads as 5 and ends
        // before the "e".
        if (exponent < end && isDigit(*exponent)) {
            qint64 e = 0;
            // The cap keeps a very long exponent from overflowing the integer, and is still far
            // beyond what a double can hold.
            for (p = exponent; p < end && isDigit(*p); ++p)
                e = std::min<qint64>(e * 10 + (*p - '0'), qint64(1) << 40);
            magnitude += negativeExponent ? -e : e;
        }
    }
    consumed = p;
    // Whole numbers of up to 18 digits, the usual case, are exact as integers.
    if (p - number <= 18 && std::all_of(number, p, [](Ch c) { return isDigit(c); })) {
        // Eighteen digits stay below 10^18, which fits in a qint64, so this loop cannot overflow.
        qint64 whole = 0;
        for (const Ch* d = number; d < p; ++d)
            whole = whole * 10 + (*d - '0');
        return double(negative ? -whole : whole);
    }
    // From the first digit on the text is ASCII; from_chars wants char and no sign.
    std::string ascii(static_cast<size_t>(p - number), '\0');
    for (qsizetype i = 0; i < p - number; ++i)
        ascii[i] = static_cast<char>(number[i]);
    double value = 0;
    const auto result = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    // from_chars reports too large and too small alike and leaves `value` alone. The magnitude
    // decides: "1e999" has 1000 and becomes infinity, "1e-999" has -998 and becomes 0.
    if (result.ec == std::errc::result_out_of_range)
        value = magnitude > 0 ? HUGE_VAL : 0.0;
    return negative ? -value : value;
}

// "12 " is accepted, "12a" and a blank text are not. `value` is written even on a mismatch (12 for
// "12a"), so check the result before using it.
template <typename Ch> Conversion readWhole(const Ch* begin, const Ch* end, double& value)
{
    const Ch* consumed = begin;
    value = readNumber(begin, end, consumed);
    if (consumed == begin)
        return Conversion::TypeMismatch;
    while (consumed < end && isBlank(*consumed))
        ++consumed;
    return consumed == end ? Conversion::Ok : Conversion::TypeMismatch;
}

// `word` must be given in lower case, since just the text is folded. Both have to end together, so
// neither "tru" nor "truex" equals "true".
template <typename Ch> bool equalsWord(const Ch* begin, const Ch* end, const char* word)
{
    for (; begin < end && *word; ++begin, ++word) {
        Ch c = *begin;
        if (c >= 'A' && c <= 'Z')
            c = static_cast<Ch>(c - 'A' + 'a');
        if (c != static_cast<Ch>(*word))
            return false;
    }
    return begin == end && *word == '\0';
}

// A number other than 0 counts as true, so -1 is true and "0.0" is false. On a mismatch `out`
// keeps its value, which lets callers preset a default.
template <typename Ch> Conversion readBoolean(const Ch* begin, const Ch* end, bool& out)
{
    while (begin < end && isBlank(*begin))
        ++begin;
    while (end > begin && isBlank(end[-1]))
        --end;
    if (equalsWord(begin, end, "true")) {
        out = true;
        return Conversion::Ok;
    }
    if (equalsWord(begin, end, "false")) {
        out = false;
        return Conversion::Ok;
    }
    double value = 0;
    const Conversion c = readWhole(begin, end, value);
    if (c == Conversion::Ok)
        out = value != 0;
    return c;
}

const char16_t* first(QStringView text)
{
    return text.utf16();
}
const char* first(QByteArrayView text)
{
    return text.data();
}

} // namespace

double leadingValue(QStringView text)
{
    const char16_t* consumed = nullptr;
    return readNumber(first(text), first(text) + text.size(), consumed);
}

double leadingValue(QByteArrayView text)
{
    const char* consumed = nullptr;
    return readNumber(first(text), first(text) + text.size(), consumed);
}

Conversion wholeValue(QStringView text, double& value)
{
    return readWhole(first(text), first(text) + text.size(), value);
}

Conversion wholeValue(QByteArrayView text, double& value)
{
    return readWhole(first(text), first(text) + text.size(), value);
}

Conversion toBoolean(QStringView text, bool& out)
{
    return readBoolean(first(text), first(text) + text.size(), out);
}

Conversion toBoolean(QByteArrayView text, bool& out)
{
    return readBoolean(first(text), first(text) + text.size(), out);
}

QString describe(Conversion conversion)
{
    switch (conversion) {
    case Conversion::Ok:
        return {};
    case Conversion::TypeMismatch:
        return QStringLiteral("Type mismatch");
    case Conversion::Overflow:
        return QStringLiteral("Overflow");
    }
    return {};
}

// Meant for failed conversions: whatever is not Overflow gets number 13, even Ok, whose
// description is empty.
ZuvoError conversionError(Conversion conversion, const QString& where)
{
    const qint32 number = conversion == Conversion::Overflow ? OverflowNumber : TypeMismatchNumber;
    return ZuvoError(number, QStringLiteral("Quorvel"), describe(conversion) + QStringLiteral(": ") + where);
}

} // namespace HostsFileValues
