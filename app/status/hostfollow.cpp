#include "status/hostfollow.h"

#include "core/hosttable.h"

#include <QMultiHash>

#include <optional>

namespace {
QString macKey(const QString& mac)
{
    QString key;
    for (const QChar c : mac) {
        if (c.isLetterOrNumber())
            key.append(c.toUpper());
    }
    return key;
}

// A dotted IPv4 address as a number; none for any other text.
std::optional<quint32> ipv4Value(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return std::nullopt;
    quint32 value = 0;
    for (const QString& part : parts) {
        bool ok = false;
        const uint byte = part.toUInt(&ok);
        if (!ok || byte > 255 || part.isEmpty() || part.size() > 3)
            return std::nullopt;
        value = value << 8 | byte;
    }
    return value;
}
} // namespace

QList<HostMove> findMovedHosts(const HostTable& hosts, const ProbeSnapshot& snapshot,
                               const QList<PingResult>& results, const NeighbourMacs& present)
{
    QList<HostMove> moves;
    if (present.isEmpty())
        return moves;
    QMultiHash<QString, QString> addressesOf; // MAC → addresses where it was confirmed
    for (auto entry = present.cbegin(); entry != present.cend(); ++entry)
        addressesOf.insert(macKey(entry.value()), entry.key());

    for (qsizetype k = 0; k < snapshot.size() && k < results.size(); ++k) {
        const ProbeTarget& target = snapshot.at(k);
        const PingResult& result = results.at(k);
        // An answer at the old address keeps the host there; an unprobed host is not known to be gone.
        if (result.answered() || !result.probed() || target.hostIndex > hosts.upperBound())
            continue;
        const HostRecord& host = hosts.at(target.hostIndex);
        if (host.macAddress != target.macAddress || host.isDynamicHost || host.ipAddress != target.address)
            continue;
        const std::optional<quint32> own = ipv4Value(host.ipAddress);
        const std::optional<quint32> mask = ipv4Value(host.subnetMask);
        if (!own || !mask)
            continue;
        const QString key = macKey(host.macAddress);
        // A host that drops echo requests but answered the neighbour query is still where it was.
        if (key.isEmpty() || macKey(present.value(host.ipAddress)) == key)
            continue;
        QStringList elsewhere;
        for (auto it = addressesOf.constFind(key); it != addressesOf.cend() && it.key() == key; ++it) {
            const std::optional<quint32> address = ipv4Value(it.value());
            if (address && *address != *own && (*address & *mask) == (*own & *mask))
                elsewhere.append(it.value());
        }
        // A card seen at several addresses (a router answering for others) says nothing about where
        // the host went.
        if (elsewhere.size() == 1)
            moves.append({k, target.hostIndex, host.ipAddress, elsewhere.first()});
    }
    return moves;
}
