/*
 * Finds one switch by plain substring search in a command line held as a single text, not by
 * splitting it into words. When the caller passes no text, the program's own arguments are
 * searched.
 */
#include "shell/getswitchvalue.h"

#include <QCoreApplication>

namespace {
QString programCommandLine()
{
    if (!QCoreApplication::instance())
        return {};
    // The first argument is the program itself and is dropped, so its path cannot be taken for a
    // switch.
    return QCoreApplication::arguments().mid(1).join(QLatin1Char(' '));
}
} // namespace

QString switchValue(const QString& switchName, QString commandLine, bool hasValue, bool caseSensitive,
                    const QString& defaultValue, const QString& separator)
{
    if (commandLine.isEmpty())
        commandLine = programCommandLine();
    if (commandLine.isEmpty())
        return hasValue ? defaultValue : QString();

    const QString word = caseSensitive ? switchName : switchName.toLower();
    if (!caseSensitive)
        commandLine = commandLine.toLower();

    if (!hasValue)
        return commandLine.contains(word) ? QStringLiteral("1") : QString();

    const qsizetype found = commandLine.indexOf(word + separator);
    if (found < 0)
        return defaultValue;
    // With "/Host", a blank as separator and "/Host pc1 /Close", found is 0, start 6 and slash 10,
    // so the length is 3 and the value "pc1".
    const qsizetype start = found + word.size() + separator.size();
    const qsizetype slash = commandLine.indexOf(QLatin1Char('/'), start);
    QString value;
    if (slash >= 0) {
        // The character before the next switch is the blank between the two.
        const qsizetype length = slash - 1 - start;
        if (length < 0)
            return {}; // a value that itself starts with "/" cannot be cut out
        value = commandLine.mid(start, length);
    } else {
        value = commandLine.mid(start);
    }
    return value.isEmpty() ? defaultValue : value;
}
