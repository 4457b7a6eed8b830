/*
 * Tests interface names character by character and turns a stored text that fails the test into
 * the empty name.
 */
#include "core/interfacename.h"

bool isValidInterfaceName(const QString& name)
{
    if (name.size() > MaxInterfaceNameLength)
        return false;
    for (const QChar c : name) {
        if (c.unicode() <= 0x20 || c.unicode() >= 0x7F || c == QLatin1Char('/') || c == QLatin1Char('\\'))
            return false;
    }
    return true;
}

QString readInterfaceName(const QString& text)
{
    const QString name = text.trimmed();
    return isValidInterfaceName(name) ? name : QString();
}
