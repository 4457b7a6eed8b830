#include "core/addressutils.h"

#include "core/errorreport.h"
#include "core/logwriter.h"
#include "core/services.h"
#include "core/sockets.h"

#include <QStringList>

namespace {
// The four groups of a dotted quad, or false.
bool splitQuad(const QString& text, QStringList& groups)
{
    // Empty parts are kept, so "1..2.3" still counts as four groups; addressToNumber turns the
    // empty one down itself.
    groups = text.split(QLatin1Char('.'));
    return groups.size() == 4;
}

quint32 packNetworkOrder(const qint64 (&bytes)[4])
{
    // Bytes a, b, c, d in memory order form the little-endian value d<<24 | c<<16 | b<<8 | a.
    return static_cast<quint32>(bytes[0] & 0xFF) | static_cast<quint32>(bytes[1] & 0xFF) << 8 |
           static_cast<quint32>(bytes[2] & 0xFF) << 16 | static_cast<quint32>(bytes[3] & 0xFF) << 24;
}
} // namespace

// Reading ends at the first non-digit, so "12ab" gives 12 and "ab" gives 0. A caller that must
// tell a real 0 from missing digits has to check the text itself, as isNumericGroup does.
qint64 leadingNumber(QStringView text, bool* overflow)
{
    if (overflow)
        *overflow = false;
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    qint64 value = 0;
    for (; i < text.size() && text.at(i) >= QLatin1Char('0') && text.at(i) <= QLatin1Char('9'); ++i) {
        value = value * 10 + (text.at(i).unicode() - '0');
        // Tested after every digit, so the value being multiplied never exceeds 4294967295 and the
        // product fits easily into 64 bits. After an overflow the result is a cut-off number, so
        // the flag decides, not the value.
        if (value > 0xFFFFFFFFLL) {
            if (overflow)
                *overflow = true;
            break;
        }
    }
    return negative ? -value : value;
}

qint32 addressToNumber(Services& services, const QString& address)
{
    services.log.debug(QStringLiteral("modMain::AddressStringToLong() Tmp = ") + address);
    QStringList groups;
    if (!splitQuad(address, groups))
        return 0;
    qint64 bytes[4];
    for (int i = 0; i < 4; ++i) {
        const QString group = groups.at(i).trimmed();
        if (group.isEmpty())
            return 0;
        qint64 value = 0;
        for (const QChar c : group) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return 0;
            // Taking the remainder at each digit keeps the value below 256 however long the group
            // is: 300 runs 3, 30, 300 % 256 = 44.
            value = (value * 10 + (c.unicode() - '0')) % 256; // a group 300 counts as 44
        }
        bytes[i] = value;
    }
    return static_cast<qint32>(packNetworkOrder(bytes));
}

bool isValidIpAddress(Services& services, const QString& ipAddress, bool allowLastZero)
{
    services.log.debug(QStringLiteral("modMain::IsValidIp() sIP = ") + ipAddress);
    if (ipAddress.size() < 7 || ipAddress.count(QLatin1Char('.')) != 3)
        return false;
    qint64 value[4];
    qsizetype start = 0;
    for (int i = 0; i < 4; ++i) {
        qsizetype end = ipAddress.indexOf(QLatin1Char('.'), start);
        // No dot follows the fourth group, so it runs to the end of the text.
        if (end < 0)
            end = ipAddress.size();
        bool overflow = false;
        value[i] = leadingNumber(QStringView(ipAddress).mid(start, end - start), &overflow);
        if (overflow)
            return false;
        start = end + 1;
    }
    const qint64 lastMin = allowLastZero ? 0 : 1;
    return value[0] > 0 && value[0] <= 255 && value[1] >= 0 && value[1] <= 255 && value[2] >= 0 &&
           value[2] <= 255 && value[3] >= lastMin && value[3] <= 255;
}

QString subnetAddressOf(Services& services, const QString& ipAddress, const QString& subnetMask)
{
    services.log.debug(QStringLiteral("modMain::fGetSubnetAddress() IPAddress = ") + ipAddress);
    if (!isValidIpAddress(services, ipAddress, false) || !isValidIpAddress(services, subnetMask, true))
        return QStringLiteral("255.255.255.255");
    // Both texts passed the check for exactly three dots, so each split yields four groups and
    // at(i) stays in range.
    const QStringList address = ipAddress.split(QLatin1Char('.'));
    const QStringList mask = subnetMask.split(QLatin1Char('.'));
    QStringList result;
    for (int i = 0; i < 4; ++i)
        result.append(QString::number(leadingNumber(address.at(i)) & leadingNumber(mask.at(i))));
    return result.join(QLatin1Char('.'));
}

QString guessSubnetMask(Services& services, const QString& ipAddress)
{
    services.log.debug(QStringLiteral("modMain::fGuessSubnetMaskFromIp() sIpAddress = ") + ipAddress);
    // Plain prefix tests: every address starting with "10" (also 100.x) is taken as class A.
    if (ipAddress.left(7) == QLatin1String("192.168"))
        return QStringLiteral("255.255.255.0");
    if (ipAddress.left(7) == QLatin1String("169.254"))
        return QStringLiteral("255.255.0.0");
    if (ipAddress.left(3) == QLatin1String("172"))
        return QStringLiteral("255.240.0.0");
    if (ipAddress.left(2) == QLatin1String("10"))
        return QStringLiteral("255.0.0.0");
    // No prefix matched: the empty string means there is no guess.
    return {};
}

namespace {
QString socketErrorText(int code)
{
    return QStringLiteral("Windows Sockets error ") + QLatin1Char(' ') + QString::number(code) +
           QStringLiteral(" has occurred. Unable to successfully get Host Name.\n");
}
} // namespace

QString resolveIpAddress(Services& services, const QString& host, QString& error)
{
    // Declared outside the try block so that the handler can still read it. An exception thrown by
    // the address look-up is reported as "GetIpAddress()@5".
    int step = 1;
    try {
        services.log.debug(QStringLiteral("modMain::GetIPAddress() sHost = ") + host);
        step = 2;
        if (!socketsInitialize(services, error)) {
            services.log.error(QStringLiteral("GetIPAddress could not initialize WinSock!"));
            return {};
        }
        step = 3;
        QString name = host.trimmed();
        int code = 0;
        if (host.isEmpty()) {
            step = 4;
            name = platform_sockets::localHostName(code);
            if (name.isEmpty()) {
                error = socketErrorText(code);
                services.log.warning(error);
                // The sockets were started above, so this early return has to end them itself; the
                // return after a failed start has nothing to end.
                socketsCleanup(services);
                return {};
            }
        }
        step = 5;
        const QString address = platform_sockets::resolveIPv4(name, code);
        step = 6;
        if (address.isEmpty()) {
            error = socketErrorText(code);
            services.log.warning(error);
            socketsCleanup(services);
            return {};
        }
        step = 7;
        socketsCleanup(services);
        step = 8;
        return address;
    } catch (...) {
        showErrorReport(services, QStringLiteral("GetIpAddress()@") + QString::number(step),
                        std::current_exception());
        return {};
    }
}

// Writes the error text on failure alone; after a successful start the caller's string keeps what
// it held.
bool socketsInitialize(Services& services, QString& error)
{
    services.log.debug(QStringLiteral("modMain::SocketsInitialize()"));
    const platform_sockets::StartResult started = platform_sockets::startup();
    if (!started.ok)
        error = started.error;
    return started.ok;
}

void socketsCleanup(Services& services)
{
    services.log.debug(QStringLiteral("modMain::SocketsCleanup()"));
    // A failed cleanup is merely logged, so it cannot turn a finished look-up into a failure.
    if (!platform_sockets::cleanup())
        services.log.debug(QStringLiteral("Socket error occurred in Cleanup. 1"));
}

bool isIpv6Address(const QString& text)
{
    QStringView address(text);
    const qsizetype scope = address.indexOf(u'%');
    if (scope >= 0) {
        if (scope == address.size() - 1)
            return false;
        address = address.left(scope);
    }
    const qsizetype gap = address.indexOf(u"::");
    if (gap >= 0 && address.indexOf(u"::", gap + 1) >= 0)
        return false;
    int groups = 0;
    const QList<QStringView> parts = address.split(u':');
    if (parts.size() < 3)
        return false;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QStringView part = parts[i];
        if (part.isEmpty())
            continue; // the "::" (or its edge)
        if (i == parts.size() - 1 && part.contains(u'.')) {
            const QList<QStringView> quad = part.split(u'.');
            if (quad.size() != 4)
                return false;
            for (const QStringView number : quad) {
                bool ok = false;
                if (number.isEmpty() || number.size() > 3 || number.toUInt(&ok) > 255 || !ok)
                    return false;
            }
            groups += 2;
            continue;
        }
        bool ok = false;
        part.toUInt(&ok, 16);
        if (part.size() > 4 || !ok)
            return false;
        ++groups;
    }
    // An empty part other than the "::" itself (":1:2", "1:2:") is no address.
    if (gap < 0 && (address.startsWith(u':') || address.endsWith(u':')))
        return false;
    if (gap > 0 && address.startsWith(u':'))
        return false;
    if (gap >= 0 && gap + 2 < address.size() && address.endsWith(u':'))
        return false;
    return gap >= 0 ? groups < 8 : groups == 8;
}
