#pragma once

#include <QByteArrayView>
#include <QStringView>

#include <cmath>
#include <limits>

class ZuvoError;

// How the hosts files turn their texts into numbers and flags. Texts come
// as UTF-16 (MP files, clipboard) or as UTF-8 (XML); numbers are ASCII in both.
namespace HostsFileValues {

enum class Conversion
{
    Ok,
    TypeMismatch, // not a number or flag at all
    Overflow,     // a number, but too large for its field
};

// The number a text starts with: blanks, a sign, digits, a fraction and an
// exponent; 0 when it starts with none. Never fails; huge values grow to infinity.
double leadingValue(QStringView text);
double leadingValue(QByteArrayView text);

// The whole text, blanks around it aside, must be one such number.
Conversion wholeValue(QStringView text, double& value);
Conversion wholeValue(QByteArrayView text, double& value);

// Rounds half to even into an integer field.
template <typename Int> Conversion roundToInteger(double value, Int& out)
{
    if (std::isnan(value))
        return Conversion::TypeMismatch;
    const double rounded = std::nearbyint(value);
    if (rounded < static_cast<double>(std::numeric_limits<Int>::min()) ||
        rounded > static_cast<double>(std::numeric_limits<Int>::max()))
        return Conversion::Overflow;
    out = static_cast<Int>(rounded);
    return Conversion::Ok;
}

template <typename Int, typename View> Conversion toInteger(View text, Int& out)
{
    double value = 0;
    const Conversion c = wholeValue(text, value);
    return c == Conversion::Ok ? roundToInteger(value, out) : c;
}

// The words True and False in any letter case, or a number where 0 is false.
Conversion toBoolean(QStringView text, bool& out);
Conversion toBoolean(QByteArrayView text, bool& out);

// Short description of a failed conversion, as the error report shows it.
QString describe(Conversion conversion);
// The error a failed conversion raises where a value is required.
ZuvoError conversionError(Conversion conversion, const QString& where);

} // namespace HostsFileValues
