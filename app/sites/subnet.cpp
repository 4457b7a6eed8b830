#include "sites/subnet.h"

#include <QStringList>

std::optional<quint32> parseIpv4(const QString& text)
{
    const QStringList parts = text.trimmed().split(QLatin1Char('.'));
    if (parts.size() != 4)
        return std::nullopt;
    quint32 value = 0;
    for (const QString& part : parts) {
        bool ok = false;
        const uint byte = part.toUInt(&ok);
        // Digits only: no signs, blanks or hexadecimal, which toUInt would let through in places.
        if (!ok || byte > 255 || part.isEmpty() || part.size() > 3 ||
            !std::all_of(part.begin(), part.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
            return std::nullopt;
        value = (value << 8) | byte;
    }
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
    if (!address || !ok || bits > 32 || bitsText.isEmpty() || !bitsText.front().isDigit())
        return std::nullopt;
    Ipv4Subnet subnet;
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
