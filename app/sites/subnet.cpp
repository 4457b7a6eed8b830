/*
 * Converts dotted IPv4 addresses and subnets between text and numbers. The first part of an
 * address goes into the top byte, so prefixes can be handled with shifts and a bitwise AND.
 * Parsing stores the network already masked, and the containment test relies on that when it
 * compares for equality.
 */
#include "sites/subnet.h"

#include <QStringList>

std::optional<quint32> parseIpv4(const QString& text)
{
    // By hand, without a list of parts: the site of every host is looked up with it.
    const QStringView address = QStringView(text).trimmed();
    quint32 value = 0;
    int parts = 0;
    qsizetype i = 0;
    while (parts < 4) {
        // Digits only: no signs, blanks or hexadecimal.
        uint byte = 0;
        int digits = 0;
        for (; i < address.size() && address[i] >= u'0' && address[i] <= u'9'; ++i, ++digits)
            byte = byte * 10 + (address[i].unicode() - u'0');
        // A long run of digits may wrap `byte`, but the digit count still rejects it. Leading
        // zeros are read as decimal, so "010" is 10.
        if (digits == 0 || digits > 3 || byte > 255)
            return std::nullopt;
        value = (value << 8) | byte;
        ++parts;
        if (parts < 4) {
            if (i >= address.size() || address[i] != u'.')
                return std::nullopt;
            ++i;
        }
    }
    // Text left over after the fourth part, as in "10.0.0.1.5", makes the whole address invalid.
    if (i != address.size())
        return std::nullopt;
    return value;
}

std::optional<Ipv4Subnet> Ipv4Subnet::parse(const QString& text)
{
    const qsizetype slash = text.indexOf(QLatin1Char('/'));
    if (slash < 0)
        return std::nullopt;
    const std::optional<quint32> address = parseIpv4(text.left(slash));
    bool ok = false;
    const QString bitsText = text.mid(slash + 1).trimmed();
    const uint bits = bitsText.toUInt(&ok);
    // toUInt() accepts a leading plus sign, so the first character is tested as well.
    if (!address || !ok || bits > 32 || bitsText.isEmpty() || !bitsText.front().isDigit())
        return std::nullopt;
    Ipv4Subnet subnet;
    // Shifting a 32-bit value by 32 is undefined, so /0 gets its own case. For /24 the shift is 8,
    // giving 0xFFFFFF00.
    subnet.mask = bits == 0 ? 0 : ~quint32(0) << (32 - bits);
    subnet.network = *address & subnet.mask;
    return subnet;
}

bool Ipv4Subnet::contains(const QString& address) const
{
    const std::optional<quint32> value = parseIpv4(address);
    return value && contains(*value);
}

QString Ipv4Subnet::text() const
{
    int bits = 0;
    // Counts the one bits from the top down to the first zero, which is the prefix length for
    // masks made by parse().
    for (quint32 m = mask; m & 0x80000000u; m <<= 1)
        ++bits;
    return QStringLiteral("%1.%2.%3.%4/%5")
        .arg(network >> 24)
        .arg((network >> 16) & 0xFF)
        .arg((network >> 8) & 0xFF)
        .arg(network & 0xFF)
        .arg(bits);
}

bool anySubnetContains(const QList<Ipv4Subnet>& subnets, const QString& address)
{
    return std::any_of(subnets.begin(), subnets.end(),
                       [&address](const Ipv4Subnet& s) { return s.contains(address); });
}
