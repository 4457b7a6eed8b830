#include "shell/getswitchvalue.h"

#include <QCoreApplication>

namespace {
QString programCommandLine()
{
    if (!QCoreApplication::instance())
        return {};
    return QCoreApplication::arguments().mid(1).join(QLatin1Char(' '));
}
} // namespace

QString GetSwitchValue(const QString& sSwitch, QString sCommandLine, bool bHasValue, bool bCaseSensitive,
                       const QString& sDefault, const QString& sSeparator)
{
    if (sCommandLine.isEmpty())
        sCommandLine = programCommandLine();
    if (sCommandLine.isEmpty())
        return bHasValue ? sDefault : QString();

    const QString word = bCaseSensitive ? sSwitch : sSwitch.toLower();
    if (!bCaseSensitive)
        sCommandLine = sCommandLine.toLower();

    if (!bHasValue)
        return sCommandLine.contains(word) ? QStringLiteral("1") : QString();

    const qsizetype found = sCommandLine.indexOf(word + sSeparator);
    if (found < 0)
        return sDefault;
    const qsizetype start = found + word.size() + sSeparator.size();
    const qsizetype slash = sCommandLine.indexOf(QLatin1Char('/'), start);
    QString value;
    if (slash >= 0) {
        // The character before the next switch is the blank between the two.
        const qsizetype length = slash - 1 - start;
        if (length < 0)
            return {}; // a value that itself starts with "/" cannot be cut out
        value = sCommandLine.mid(start, length);
    } else {
        value = sCommandLine.mid(start);
    }
    return value.isEmpty() ? sDefault : value;
}
