#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <array>
#include <memory>

// The values a host's State takes. Stored as a plain 32-bit value so that
// unknown numbers read from outside survive and show as "unknown".
enum HostState : qint32
{
    StateOffline = 0,
    StateOnline = 1,
    StateStarting = 2,
    StateShuttingDown = 3,
    // Nobody can tell: the relay that reports a host of another site is offline or silent.
    StateUnknown = 4,
};

enum ConnectionType : qint32
{
    ConnectionLan = 0,
    ConnectionWLan = 1,
    ConnectionUsb = 2,
    ConnectionBluetooth = 3,
    ConnectionVpn = 4,
    ConnectionOther = 999,
};

// How a host's magic packet travels: the UDP datagram (routable, the default), a raw Ethernet frame
// of EtherType 0x0842 to the card itself (for networks that drop the UDP broadcast), or both.
enum WakeMethod : qint32
{
    WakeByUdp = 0,
    WakeByEthernet = 1,
    WakeByUdpAndEthernet = 2,
};

// The icon of a host that has none chosen: what loading and adding give such a host.
inline QString defaultIconFile()
{
    return QStringLiteral("workstation_on.ico");
}

// One day of a weekly schedule: the wake time on that day.
struct WakeDay
{
    qint16 wakeHour = 0;
    qint16 wakeMinute = 0;
    qint16 wakeSecond = 0;
    bool wakeEnabled = false;

    bool operator==(const WakeDay&) const = default;
};

// A host's or group's element as its hosts file held it, kept when it holds more than this version
// writes (comments, elements of a newer version or another tool, its own layout): a save writes it
// back as it was while the record is unchanged, and keeps the foreign parts when it was edited.
struct SavedText
{
    QByteArray leading;   // what stood before the element since the one before it: blanks, comments
    QByteArray element;   // the element from its start tag to its end tag
    QByteArray canonical; // the element as this version writes the record it was read into
};

// Slots 1..7 are Monday..Sunday; slot 0 exists only to keep the day numbers
// as indexes and always stays zero.
using WakeSchedule = std::array<WakeDay, 8>;

struct HostRecord
{
    QString hostName;
    QString statusText;
    QString pingTime;
    QString subnetMask;
    QString subnetAddress;
    QString macAddress;
    QString ipAddress;
    QString comment;
    QString groups;
    QString iconFile;
    QString tooltipText;
    QString manufacturer;
    qint32 state = StateOffline;
    qint32 previousState = StateOffline;
    qint16 waitSeconds = 0;
    // When the wait of Starting or ShuttingDown began (steadyClockMs); 0 when nobody noted it, and the
    // probe pass that sees the wait first notes it.
    qint64 waitStartedMs = 0;
    qint16 gridPositionX = 0;
    qint16 gridPositionY = 0;
    bool isDynamicHost = false;
    bool wakeOnAlarm = false;
    bool notifyOnStateChanges = false;
    bool needsRedraw = false;
    bool sharesListItem = false;
    // Shared between copies of a record, as the list view hands it around.
    std::shared_ptr<QList<qint32>> mergedHosts;
    qint32 connectionType = ConnectionLan;
    WakeSchedule timer{};
    // TCP ports whose answer (accepted or refused) also shows the host Online, for hosts that
    // drop echo requests. Empty: the echo request alone decides.
    QList<quint16> checkPorts;
    // The network interface the host's wake packets leave by ("eth0"); empty: the system's routes decide.
    QString networkInterface;
    qint32 wakeMethod = WakeByUdp;
    // Woken when another machine of the LAN asks for its address while it is Offline.
    bool wakeOnDemand = false;
    // The last machine whose ARP request woke it ("02:11:22:33:44:55 (192.0.2.20)") and when (ms since
    // the epoch, UTC); not kept in the hosts file.
    QString lastDemandBy;
    qint64 lastDemandAt = 0;
    // The wake that made this host Starting has already been sent a second time.
    bool wakeResent = false;
    // The MAC address that answered at this host's address in its place (the address now belongs
    // to another device); empty when none did.
    QString foreignMac;
    // Shared between copies; none for a host that its file held exactly as this version writes it.
    std::shared_ptr<const SavedText> savedText{};
    // Whether the last answer was checked against the neighbour table's MAC for the address. Not for
    // routed addresses (no entry), names, hosts with skipMacCheck, and where the entry's MAC is seen
    // at several addresses (a router, a bridge with its own MAC, proxy ARP): routerMac names it then.
    bool macChecked = false;
    QString routerMac;
    // The user's opt-out of the MAC check (hosts file: SkipMacCheck).
    bool skipMacCheck = false;

    // Blank: the placeholder of an empty table.
    bool isBlank() const { return macAddress.isEmpty() && hostName.isEmpty() && ipAddress.isEmpty(); }
};

struct GroupRecord
{
    QString groupName;
    QString comment;
    bool wakeOnAlarm = false;
    WakeSchedule timer{};
    std::shared_ptr<const SavedText> savedText{};
};
