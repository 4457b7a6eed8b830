/*
 * Turns IEEE registry text into a hash from address prefixes to names and answers look-ups from
 * it. Loading a folder hands its files one after the other to the line parser, which adds new
 * prefixes and keeps the list of prefix lengths sorted from long to short. A look-up cuts the
 * address to those lengths in turn, so its first hit is the most specific entry.
 */
#include "ouiindex.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>

namespace {
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Parses `count` hex digits at `p`; false unless all are hex digits.
bool parseHex(const char* p, const char* end, int count, quint64& value)
{
    // The length is checked first, so no digit is read beyond `end` on a short line.
    if (end - p < count)
        return false;
    value = 0;
    for (int i = 0; i < count; ++i) {
        const int digit = hexValue(p[i]);
        if (digit < 0)
            return false;
        value = (value << 4) | quint64(digit);
    }
    return true;
}

const char Base16Marker[] = "(base 16)";
const char HexMarker[] = "(hex)";

// The text after the first run of blanks following position `p`, if it starts with `marker`.
const char* afterMarker(const char* p, const char* end, const char* marker)
{
    while (p < end && (*p == ' ' || *p == '\t'))
        ++p;
    const size_t length = std::strlen(marker);
    if (size_t(end - p) < length || std::memcmp(p, marker, length) != 0)
        return nullptr;
    return p + length;
}
} // namespace

const QStringList& OuiIndex::registryFiles()
{
    static const QStringList files{QStringLiteral("oui.txt"), QStringLiteral("mam.txt"),
                                   QStringLiteral("oui36.txt")};
    return files;
}

bool OuiIndex::loadFolder(const QString& folder)
{
    bool any = false;
    const QDir dir(folder);
    for (const QString& name : registryFiles()) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        addRegistryText(file.readAll());
        any = true;
        // The first file read gives a provisional date. A positive number in .lastupdate replaces
        // it below; a stamp that is missing or no number leaves it as it is.
        if (!m_generated.isValid())
            m_generated = QFileInfo(file).lastModified().toUTC().date();
    }
    // Debian's ieee-data records when it fetched the registry, in seconds since 1970.
    QFile stamp(dir.filePath(QStringLiteral(".lastupdate")));
    if (any && stamp.open(QIODevice::ReadOnly)) {
        bool ok = false;
        const qint64 seconds = stamp.readAll().trimmed().toLongLong(&ok);
        if (ok && seconds > 0)
            m_generated = QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC).date();
    }
    return any;
}

void OuiIndex::addRegistryText(const QByteArray& text)
{
    const char* p = text.constData();
    const char* const end = p + text.size();
    // The block's OUI lives only for this call, so a range line depends on a "(hex)" line earlier
    // in the same text and takes nothing over from another file.
    quint64 currentOui = 0;
    bool haveOui = false;
    while (p < end) {
        const char* lineEnd = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
        if (!lineEnd)
            lineEnd = end;
        const char* contentEnd = lineEnd;
        if (contentEnd > p && contentEnd[-1] == '\r')
            --contentEnd;

        quint64 value = 0;
        // "00-22-72   (hex)		Name": the block's OUI, which the longer blocks' ranges extend.
        if (contentEnd - p >= 8 && p[2] == '-' && p[5] == '-') {
            quint64 a = 0, b = 0, c = 0;
            if (parseHex(p, contentEnd, 2, a) && parseHex(p + 3, contentEnd, 2, b) &&
                parseHex(p + 6, contentEnd, 2, c) && afterMarker(p + 8, contentEnd, HexMarker)) {
                currentOui = (a << 16) | (b << 8) | c;
                haveOui = true;
            }
        } else if (parseHex(p, contentEnd, 6, value)) {
            // "002272     (base 16)		Name" or "B00000-BFFFFF     (base 16)		Name".
            int digits = 6;
            quint64 prefix = value;
            const char* q = p + 6;
            quint64 high = 0;
            if (q < contentEnd && *q == '-' && parseHex(q + 1, contentEnd, 6, high)) {
                // Without an OUI the range cannot be placed, so the line is skipped; `continue`
                // passes over the step at the loop's end, hence the own advance to the next line.
                if (!haveOui) {
                    p = lineEnd + 1;
                    continue;
                }
                // The digits the range's low and high ends share extend the block's OUI.
                int fixed = 0;
                // For B00000-BFFFFF the first digits agree (B) and the second differ (0 and F), so
                // `fixed` is 1 and the prefix has 7 digits.
                while (fixed < 6 && ((value >> (20 - 4 * fixed)) & 0xF) == ((high >> (20 - 4 * fixed)) & 0xF))
                    ++fixed;
                digits = 6 + fixed;
                // With the OUI 002272 and the range above, 0x002272 moves up one digit and takes
                // in 0xB00000 >> 20 = 0xB, which gives 0x002272B.
                prefix = (currentOui << (4 * fixed)) | (value >> (4 * (6 - fixed)));
                // Steps over the dash and the six digits of the high end, to where the marker is
                // expected.
                q += 7;
            }
            const char* name = afterMarker(q, contentEnd, Base16Marker);
            if (name && digits <= 12) {
                // The name follows the marker's two tabs.
                for (int tabs = 0; tabs < 2 && name < contentEnd && *name == '\t'; ++tabs)
                    ++name;
                // The length is part of the key, so the six digits 000001 and the seven digits
                // 0000001 stay two entries although their values are equal.
                const quint64 k = key(digits, prefix);
                if (!m_prefixes.contains(k)) {
                    // The list's size before the append is the new name's index, so the insert has
                    // to come first.
                    m_prefixes.insert(k, qint32(m_names.size()));
                    m_names.append(QString::fromUtf8(name, contentEnd - name));
                    if (!m_lengths.contains(digits)) {
                        m_lengths.append(digits);
                        std::sort(m_lengths.begin(), m_lengths.end(), std::greater<int>());
                    }
                }
            }
        }
        p = lineEnd + 1;
    }
}

QString OuiIndex::lookup(const QString& mac) const
{
    quint64 address = 0;
    int count = 0;
    for (const QChar c : mac) {
        const char16_t u = c.unicode();
        // Characters outside ASCII are ruled out before the cast, which would cut U+0141 down to
        // 0x41, the letter A.
        const int digit = u < 128 ? hexValue(char(u)) : -1;
        if (digit < 0)
            continue;
        // A thirteenth digit ends the look-up before it could push the first one out of the 48-bit
        // address.
        if (++count > 12)
            return {};
        address = (address << 4) | quint64(digit);
    }
    if (count != 12)
        return {};
    for (const int digits : m_lengths) {
        // For 00-22-72-B1-23-45 and 7 digits the shift is 4 * (12 - 7) = 20 bits, which leaves
        // 0x002272B; with 6 digits it is 24 bits and leaves 0x002272.
        const auto found = m_prefixes.constFind(key(digits, address >> (4 * (12 - digits))));
        if (found != m_prefixes.constEnd())
            return m_names.at(found.value());
    }
    return {};
}
