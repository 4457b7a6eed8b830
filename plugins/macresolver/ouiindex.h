#pragma once

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>

// The IEEE registry (MA-L "oui.txt", MA-M "mam.txt", MA-S "oui36.txt") as
// an index from address prefix to organisation, built once. Only the
// "(base 16)" line that starts a registry entry counts; the longest prefix
// that matches an address wins, and within a file the first entry of a
// prefix wins.
class OuiIndex
{
public:
    // Reads the registry files of `folder` (those that exist); false when none could be read.
    bool loadFolder(const QString& folder);
    // Adds one registry text; entries already known keep their first name.
    void addRegistryText(const QByteArray& text);

    // The organisation of a MAC address text, whatever its separators and letter case; empty
    // when it is not listed or does not hold exactly twelve hex digits.
    QString lookup(const QString& mac) const;

    qsizetype size() const { return m_prefixes.size(); }
    // When the registry was fetched (the data's own stamp, else its file date); invalid when unknown.
    QDate generated() const { return m_generated; }

    static const QStringList& registryFiles();

private:
    // Key of a prefix of `digits` hex digits with value `value`.
    static quint64 key(int digits, quint64 value) { return (quint64(digits) << 48) | value; }

    QHash<quint64, qint32> m_prefixes; // prefix key -> index into m_names
    QStringList m_names;
    QList<int> m_lengths; // prefix lengths in hex digits present, longest first
    QDate m_generated;
};
