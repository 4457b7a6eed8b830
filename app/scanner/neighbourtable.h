#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// One IPv4 entry of the kernel's neighbour (ARP) table.
struct NeighbourEntry
{
    enum class State
    {
        Incomplete, // asked, no answer yet, or the answer never came
        Confirmed,  // the neighbour answered recently
        Checking,   // known from before and being asked again now (delay, probe): soon confirmed or failed
        Known,      // a link-layer address is known but not confirmed lately (stale, static)
    };

    QString address;    // "192.168.1.5"
    QString macAddress; // upper case with colons; empty when none is known
    State state = State::Incomplete;

    // Only a complete entry has a MAC address to report.
    bool complete() const { return state != State::Incomplete && !macAddress.isEmpty(); }
    // Proof that a machine holds the address now, even if it ignored our datagram.
    bool confirmsPresence() const { return state == State::Confirmed && !macAddress.isEmpty(); }
};

// Six bytes as "00:0C:29:3E:A1:07"; empty for any other length and for an all-zero address.
QString formatMacAddress(const unsigned char* bytes, qsizetype length);

// The text of /proc/net/arp. Only complete entries (flag 0x2) carry a MAC address; the
// file does not tell how fresh an entry is, so a complete one counts as confirmed.
QList<NeighbourEntry> parseProcNetArp(const QByteArray& text);

// The neighbour table of the system now (IPv4 only). `ok` is false when it could not be read.
QList<NeighbourEntry> readNeighbourTable(bool* ok = nullptr);

// The MAC address of an address's complete entry in a table read before; empty when there is none.
QString completeMacAddress(const QList<NeighbourEntry>& table, const QString& address);
