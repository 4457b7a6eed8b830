/*
 * Turns neighbour data into one common form and searches it: six raw bytes become MAC text, the
 * text of /proc/net/arp becomes entries, and a table read before is searched for one address. The
 * parser passes its decoded bytes through the same formatter the system readers use, so addresses
 * from either way are written alike.
 */
#include "scanner/neighbourtable.h"

#include <QStringList>

QString formatMacAddress(const unsigned char* bytes, qsizetype length)
{
    if (length != 6)
        return {};
    bool allZero = true;
    QString text;
    for (qsizetype i = 0; i < length; ++i) {
        // One non-zero byte clears this for good, so 00:00:00:00:00:01 is kept while six zero
        // bytes give an empty text.
        allZero = allZero && bytes[i] == 0;
        if (i > 0)
            text += QLatin1Char(':');
        text += QStringLiteral("%1").arg(bytes[i], 2, 16, QLatin1Char('0')).toUpper();
    }
    return allZero ? QString() : text;
}

QList<NeighbourEntry> parseProcNetArp(const QByteArray& text)
{
    // IP address  HW type  Flags  HW address  Mask  Device; the first line is the heading.
    QList<NeighbourEntry> entries;
    const QList<QByteArray> lines = text.split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> fields = lines.at(i).simplified().split(' ');
        // This also drops the empty piece that split() leaves after the final newline.
        if (fields.size() < 4)
            continue;
        bool flagsOk = false;
        // Base 0 lets the prefix choose the base, so "0x2" is read as hexadecimal.
        const uint flags = fields.at(2).toUInt(&flagsOk, 0);
        const QByteArray hex = QByteArray(fields.at(3)).replace(':', QByteArray());
        const QByteArray bytes = QByteArray::fromHex(hex);
        NeighbourEntry entry;
        entry.address = QString::fromLatin1(fields.at(0));
        // fromHex() skips characters that are no hex digits, so both lengths are checked. An entry
        // that fails here stays in the list without a MAC address.
        if (hex.size() == 12 && bytes.size() == 6)
            entry.macAddress =
                formatMacAddress(reinterpret_cast<const unsigned char*>(bytes.constData()), bytes.size());
        const bool completeFlag = flagsOk && (flags & 0x2) != 0;
        entry.state = completeFlag ? NeighbourEntry::State::Confirmed : NeighbourEntry::State::Incomplete;
        entries.append(entry);
    }
    return entries;
}

QString completeMacAddress(const QList<NeighbourEntry>& table, const QString& address)
{
    for (const NeighbourEntry& entry : table) {
        // An incomplete entry does not end the search; a later complete one for the same address
        // still counts.
        if (entry.address == address && entry.complete())
            return entry.macAddress;
    }
    return {};
}
