#pragma once

#include "core/records.h"
#include "wake/secondpacketqueue.h"
#include "wake/wakesettings.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>

class PacketSocket;
class WakeView;
struct HostInventory;
struct Services;

// Wakes one host, the selected hosts or a group: event commands, magic
// packets, status texts, log lines and the state Starting.
class WakeEngine
{
public:
    using SettingsSource = std::function<WakeSettings()>;

    WakeEngine(Services& services, HostInventory& inventory, PacketSocket& socket, SettingsSource settings);

    // May be null: nothing is shown then.
    void setView(WakeView* view) { m_view = view; }
    // The SecureOn password of a card (by MAC address, any notation) appended to its packets;
    // empty for none. When the secret store has not answered for the card yet, the look-up gives
    // nothing and calls `known` once it has, never before it returns: the wake's packets wait for
    // that on the event loop, and the wake counts as sent. The look-up never waits itself. Unset:
    // no packet carries one.
    using SecureOnLookup =
        std::function<std::optional<QByteArray>(const QString& macAddress, std::function<void()> known)>;
    void setSecureOnLookup(SecureOnLookup lookup) { m_secureOnLookup = std::move(lookup); }
    // Told of each host woken (its record after the wake, and its state before); wakeOrigin() says
    // who asked.
    using WokenHook = std::function<void(const HostRecord& host, qint32 previousState)>;
    void setWokenHook(WokenHook hook) { m_wokenHook = std::move(hook); }

    // Who asks for the wakes of its life time ("token:ci", "timer", "command-line" …); wakes
    // outside any are the window's user's.
    class Origin
    {
    public:
        Origin(WakeEngine& engine, QString by)
            : m_engine(engine), m_before(std::exchange(engine.m_origin, std::move(by)))
        {}
        ~Origin() { m_engine.m_origin = std::move(m_before); }
        Origin(const Origin&) = delete;
        Origin& operator=(const Origin&) = delete;

    private:
        WakeEngine& m_engine;
        QString m_before;
    };
    const QString& wakeOrigin() const { return m_origin; }

    // Hosts that another program wakes (a relay of their site): nothing for a host woken here,
    // else whether the wake was handed over, with the reason when not. Unset: every host is local.
    using RemoteWake =
        std::function<std::optional<bool>(const HostRecord& host, quint16 port, QString* failure)>;
    void setRemoteWake(RemoteWake remoteWake) { m_remoteWake = std::move(remoteWake); }

    // One wake of one network card: the first packet now, the identical second one after the pause,
    // from the event loop. False, with the reason, when the first packet did not go out.
    // `networkInterface` (may be empty) is the interface the packets must leave by;
    // `lastKnownAddress` the host's address for the extra destinations, when they are on;
    // port 0 takes the destination port of the settings; `wakeMethod` (a WakeMethod) says whether
    // the UDP datagram, the raw Ethernet frame or both go out.
    bool wakeOnLan(const QString& macAddress, const QString& subnetMask, const QString& subnetAddress,
                   QString* failure = nullptr, const QString& networkInterface = {},
                   const QString& lastKnownAddress = {}, quint16 port = 0, qint32 wakeMethod = WakeByUdp);
    // hostIndex -1 takes the last selected host of the list (0 when none is selected).
    bool wakeHost(qint32 hostIndex, bool quiet);
    // Sends a woken host's packets once more, without the event commands (a wake that has not
    // been answered yet). False, with a log line, when nothing went out.
    bool resendWake(qint32 hostIndex);
    // Wakes every host whose groups text contains the group's name; the number woken.
    qint32 wakeGroup(qint32 group);
    qint32 wakeGroupByName(const QString& name, bool caseInsensitive);
    // The host list's wake command, for the selected hosts in list order.
    void wakeSelectedHosts(const QList<qint32>& selectedHosts);
    // The group list's wake command, for the selected entries ("All" wakes every host).
    void wakeSelectedGroups(const QStringList& selectedEntries);

    // How many wakes did not send their packet so far (invalid MAC, no route, an error).
    qint32 failedWakes() const { return m_failedWakes; }
    // How many wakes sent their packet in this process, from wherever they came (list, timers,
    // command line, web server); a resend of a wake is not another wake.
    quint64 wakesSent() const { return m_wakesSent; }

    // Runs the event loop until the packets of all wakes have gone out (those waiting for their
    // card's password first, then the second ones): for the end of a command-line run.
    void waitForPendingPackets();
    qsizetype pendingPackets() const { return qsizetype(m_awaiting.size()) + m_secondPackets.pending(); }

private:
    void runEventCommand(const QString& command, const HostRecord& host);
    void showStatusText(const QString& text);
    // Through the host's site when it has one, else the local packets.
    bool sendWake(const HostRecord& host, const QString& mac, QString* failure);
    // The first packet now, the second one after the pause.
    bool sendPackets(std::unique_ptr<MagicPacket> packet, QString* failure);
    // A packet that waited for its card's password.
    void sendAwaited(quint64 id);

    Services& m_services;
    HostInventory& m_inventory;
    PacketSocket& m_socket;
    SettingsSource m_settings;
    WakeView* m_view = nullptr;
    qint32 m_failedWakes = 0;
    quint64 m_wakesSent = 0;
    SecondPacketQueue m_secondPackets;
    SecureOnLookup m_secureOnLookup;
    // Packets waiting for their card's password, by a number of their own.
    std::map<quint64, std::unique_ptr<MagicPacket>> m_awaiting;
    quint64 m_nextAwaiting = 0;
    // A look-up's answer after this engine has gone finds nothing to send.
    std::shared_ptr<char> m_alive = std::make_shared<char>();
    RemoteWake m_remoteWake;
    WokenHook m_wokenHook;
    QString m_origin = QStringLiteral("user");
};
