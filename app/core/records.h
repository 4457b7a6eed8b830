#pragma once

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

// The icon of a host that has none chosen: what loading and adding give such a host.
inline QString defaultIconFile()
{
    return QStringLiteral("workstation_on.ico");
}

// One day of a weekly schedule: the wake time on that day.
struct WakeDay
{
    qint16 WakeHour = 0;
    qint16 WakeMinute = 0;
    qint16 WakeSecond = 0;
    bool WakeEnabled = false;

    bool operator==(const WakeDay&) const = default;
};

// Slots 1..7 are Monday..Sunday; slot 0 exists only to keep the day numbers
// as indexes and always stays zero.
using WakeSchedule = std::array<WakeDay, 8>;

struct HostRecord
{
    QString HostName;
    QString StatusText;
    QString PingTime;
    QString SubnetMask;
    QString SubnetAddress;
    QString MACAddress;
    QString IPAddress;
    QString Comment;
    QString Groups;
    QString IconFile;
    QString TooltipText;
    QString Manufacturer;
    qint32 State = StateOffline;
    qint32 PreviousState = StateOffline;
    qint16 WaitSeconds = 0;
    qint16 GridPositionX = 0;
    qint16 GridPositionY = 0;
    bool IsDynamicHost = false;
    bool WakeOnAlarm = false;
    bool NotifyOnStateChanges = false;
    bool NeedsRedraw = false;
    bool SharesListItem = false;
    // Shared between copies of a record, as the list view hands it around.
    std::shared_ptr<QList<qint32>> MergedHosts;
    qint32 ConnectionType = ConnectionLan;
    WakeSchedule Timer{};

    // Blank: the placeholder of an empty table.
    bool isBlank() const { return MACAddress.isEmpty() && HostName.isEmpty() && IPAddress.isEmpty(); }
};

struct GroupRecord
{
    QString GroupName;
    QString Comment;
    bool WakeOnAlarm = false;
    WakeSchedule Timer{};
};
