#include "core/printable.h"

namespace {
bool reordersText(char16_t c)
{
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}
} // namespace

QString printableText(QString text)
{
    for (QChar& c : text) {
        if (c.category() == QChar::Other_Control || reordersText(c.unicode()))
            c = QLatin1Char('?');
    }
    return text;
}
