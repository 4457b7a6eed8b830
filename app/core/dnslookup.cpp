/*
 * Finds the host name belonging to an address. lookUpName first lets isDottedQuad decide whether
 * the text is an address, then packs it with dottedQuadToNumber and asks the platform for the
 * name. startDnsLookup starts the sockets; lookUpName does not do so itself.
 */
#include "core/dnslookup.h"

#include "core/addressutils.h"
#include "core/logwriter.h"
#include "core/services.h"
#include "core/sockets.h"
#include "lang/language.h"

#include <QStringList>

namespace {
// Requires at least one digit and nothing but digits after an optional sign. This closes the gap
// left by leadingNumber, which would read "12ab" as 12. `value` is set on success alone.
bool isNumericGroup(const QString& group, qint64& value)
{
    const QString trimmed = group.trimmed();
    qsizetype i = 0;
    if (!trimmed.isEmpty() && (trimmed.at(0) == QLatin1Char('+') || trimmed.at(0) == QLatin1Char('-')))
        i = 1;
    if (i >= trimmed.size() || trimmed.size() > 12)
        return false;
    for (qsizetype j = i; j < trimmed.size(); ++j) {
        if (trimmed.at(j) < QLatin1Char('0') || trimmed.at(j) > QLatin1Char('9'))
            return false;
    }
    value = leadingNumber(trimmed);
    return true;
}
} // namespace

// A failed start is logged but not returned, and the closing information line is written in either
// case.
void startDnsLookup(Services& services)
{
    const platform_sockets::StartResult started = platform_sockets::startup();
    if (!started.ok)
        services.log.error(QStringLiteral("ERROR: ") + started.error + QStringLiteral(" - ") +
                           QString::number(platform_sockets::lastError()));
    services.log.info(services.lang.text(TextId::DnsLookupStarted, QStringLiteral("DNS lookup started.")));
}

bool isDottedQuad(Services& /*services*/, const QString& text)
{
    const QStringList groups = text.split(QLatin1Char('.'));
    // Every group before the last must be a number 0..255 (leading zeros allowed there).
    for (qsizetype i = 0; i + 1 < groups.size(); ++i) {
        qint64 value = 0;
        if (!isNumericGroup(groups.at(i), value) || value < 0 || value > 255)
            return false;
    }
    // The broadcast address is well formed but is not treated as a host to look up.
    if (groups.size() != 4 || text == QLatin1String("255.255.255.255"))
        return false;
    const QString& last = groups.last();
    qint64 value = 0;
    if (!isNumericGroup(last, value) || value < 0 || value > 255)
        return false;
    // No leading zeros, blanks or signs in the last group.
    return last.size() == QString::number(value).size();
}

// Does no checking: the first group fills the lowest byte, and absent groups stay 0, so "1.2"
// gives 0x0201, or 513. Call isDottedQuad first where that matters.
qint32 dottedQuadToNumber(Services& /*services*/, const QString& text)
{
    const QStringList groups = text.split(QLatin1Char('.'));
    quint32 value = 0;
    for (int i = 0; i < 4 && i < groups.size(); ++i)
        value |= static_cast<quint32>(leadingNumber(groups.at(i)) & 0xFF) << (8 * i);
    return static_cast<qint32>(value);
}

QString lookUpName(Services& services, const QString& text)
{
    if (!isDottedQuad(services, text))
        return text;
    const QString name =
        platform_sockets::reverseIPv4(static_cast<quint32>(dottedQuadToNumber(services, text)));
    if (name.isEmpty())
        return text;
    // Keeps at most 255 characters and ends the name at the first null character, so padding
    // behind it does not reach the caller.
    return name.left(255).section(QChar(0), 0, 0).trimmed();
}
