/*
 * Converts between a found host's values and its text in the result list, and turns those values
 * into a host record. Formatting and prefix removal take the prefix from one helper, so both must
 * be given the same language for a line to be read back.
 */
#include "scanner/scanresultline.h"

#include "core/printable.h"
#include "lang/language.h"

#include <QHostAddress>

namespace {
QString foundPrefix(const Language& lang)
{
    return lang.text(TextId::Found, false, true, false, QStringLiteral("Found: "));
}
} // namespace

QString formatScanLine(const Language& lang, const ScanLine& line)
{
    return foundPrefix(lang) + line.name + QStringLiteral(" (") + line.macAddress + QStringLiteral(" / ") +
           line.address + QLatin1Char(')');
}

QString withoutFoundPrefix(const Language& lang, const QString& line)
{
    const QString prefix = foundPrefix(lang);
    const qsizetype at = prefix.isEmpty() ? -1 : line.indexOf(prefix);
    // Text in front of the prefix is dropped along with it.
    return at < 0 ? line : line.mid(at + prefix.size());
}

std::optional<ScanLine> parseScanLine(const Language& lang, const QString& line)
{
    const QString text = withoutFoundPrefix(lang, line);
    const qsizetype open = text.indexOf(QLatin1Char('('));
    if (open < 0)
        return std::nullopt;
    // The "/" after the "(": a name may contain one of its own.
    const qsizetype slash = text.indexOf(QLatin1Char('/'), open + 1);
    if (slash < 0)
        return std::nullopt;
    const qsizetype close = text.indexOf(QLatin1Char(')'), slash + 1);
    if (close < 0)
        return std::nullopt;
    ScanLine parsed;
    parsed.name = text.left(open).trimmed();
    parsed.macAddress = text.mid(open + 1, slash - open - 1).trimmed();
    parsed.address = text.mid(slash + 1, close - slash - 1).trimmed();
    return parsed;
}

bool hasValidMacLength(const QString& macAddress)
{
    // Six pairs of digits and five separators make 17; the characters themselves are not checked.
    return macAddress.size() == 17;
}

HostRecord recordOfScanLine(const ScanLine& line, const QString& fallbackNetwork)
{
    HostRecord record;
    // A reverse name may hold anything; the file keeps what any terminal or list can show.
    record.hostName = printableText(line.name);
    record.ipAddress = printableText(line.address);
    record.macAddress = printableText(line.macAddress);
    record.isDynamicHost = false;
    record.subnetMask = QStringLiteral("255.255.255.0");
    QHostAddress address;
    if (address.setAddress(line.address) && address.protocol() == QAbstractSocket::IPv4Protocol)
        record.subnetAddress = QHostAddress(address.toIPv4Address() & 0xFFFFFF00u).toString();
    else
        record.subnetAddress = fallbackNetwork;
    record.wakeOnAlarm = false;
    return record;
}
