#pragma once

#include "core/records.h"

#include <QString>

#include <optional>

class Language;

// What a found host's result line says.
struct ScanLine
{
    QString name;
    QString macAddress;
    QString address;
};

// A line of the result list and the host it was made from. A line the user typed has no host;
// only such a line is read back from its text, so that a name can never choose the MAC or the
// address a found host is saved with.
struct ScanEntry
{
    QString text;
    std::optional<ScanLine> host;
};

// "Found: pc1 (00:11:22:AA:BB:CC / 192.168.1.5)", the prefix translated (text 197).
QString formatScanLine(const Language& lang, const ScanLine& line);

// A line without its "Found: " prefix, as the edit box offers it.
QString withoutFoundPrefix(const Language& lang, const QString& line);

// Splits a line (with or without the prefix) into name, MAC and address: the name
// before the first "(", the MAC up to the " / " after it, the address up to the next
// ")". No value when the line lacks one of these marks.
std::optional<ScanLine> parseScanLine(const Language& lang, const QString& line);

// A MAC text of the usual length (17 characters); anything else is asked about before saving.
bool hasValidMacLength(const QString& macAddress);

// The record saved for a line: a blank record with the line's values (control characters as "?"),
// not dynamic, mask 255.255.255.0 and the network of its address (else of `fallbackNetwork`, "a.b.c.0").
HostRecord recordOfScanLine(const ScanLine& line, const QString& fallbackNetwork);
