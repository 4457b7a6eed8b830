#include "core/printable.h"

#include <algorithm>

namespace {
bool isUnprintable(QChar c)
{
    const char16_t u = c.unicode();
    return u < 0x20 || (u >= 0x7F && u <= 0x9F) || (u >= 0x202A && u <= 0x202E) ||
           (u >= 0x2066 && u <= 0x2069);
}
} // namespace

QString printableText(const QString& text)
{
    // Most text has nothing to replace and is handed back without a copy.
    if (std::none_of(text.cbegin(), text.cend(), isUnprintable))
        return text;
    QString printable = text;
    std::replace_if(printable.begin(), printable.end(), isUnprintable, QLatin1Char('?'));
    return printable;
}
