/*
 * Turns typed or stored port text into a list and back. Both readers split at commas and blanks
 * and judge each word with portOf, but parseCheckPorts refuses the whole text at the first bad
 * word, while readCheckPorts skips it and keeps the rest.
 */
#include "core/checkports.h"

#include <QRegularExpression>

namespace {
const QRegularExpression& separators()
{
    static const QRegularExpression pattern(QStringLiteral("[,\\s]+"));
    return pattern;
}

// 0 for anything that is not a port number.
quint16 portOf(const QString& word)
{
    // A minus sign already makes toUInt fail, so the plus is tested separately. front() needs a
    // non-empty word, which SkipEmptyParts in both callers ensures.
    bool ok = false;
    const uint value = word.toUInt(&ok, 10);
    // toUInt takes a sign and blanks; a port is written with digits only.
    if (!ok || value == 0 || value > 65535 || word.front() == QLatin1Char('+'))
        return 0;
    return static_cast<quint16>(value);
}
} // namespace

bool parseCheckPorts(const QString& text, CheckPortList& ports)
{
    CheckPortList parsed;
    for (const QString& word : text.split(separators(), Qt::SkipEmptyParts)) {
        const quint16 port = portOf(word);
        if (port == 0)
            return false;
        if (!parsed.contains(port))
            parsed.append(port);
    }
    // Counted after repeats are dropped: 17 words with one duplicate still pass.
    if (parsed.size() > MaxCheckPorts)
        return false;
    ports = parsed;
    return true;
}

QString formatCheckPorts(const CheckPortList& ports)
{
    QStringList words;
    words.reserve(ports.size());
    for (const quint16 port : ports)
        words.append(QString::number(port));
    return words.join(QLatin1Char(','));
}

CheckPortList readCheckPorts(const QString& text)
{
    CheckPortList ports;
    for (const QString& word : text.split(separators(), Qt::SkipEmptyParts)) {
        const quint16 port = portOf(word);
        // Once the list is full, further ports are ignored rather than failing the read.
        if (port != 0 && !ports.contains(port) && ports.size() < MaxCheckPorts)
            ports.append(port);
    }
    return ports;
}
