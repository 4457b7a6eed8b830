/*
 * Connects a WakeEngine to an inventory, real sockets and a recording view, so that a test can
 * wake hosts and check the packets received. The constructor directs the engine's packets to the
 * receiver's port; tests then add hosts and groups before waking anything. The engine is declared
 * last because it is built from the members above it, and members are constructed in order of
 * declaration.
 */
#pragma once

#include "core/hostinventory.h"
#include "support/testservices.h"
#include "wake/packetreceiver.h"
#include "wake/packetsocket.h"
#include "wake/wakeengine.h"
#include "wake/wakeview.h"

// A wake engine on real sockets: every host sends to the receiver on the loopback address.
struct WakeFixture
{
    // Keeps the texts and host indexes it is given, in call order. The selection works the other
    // way: a test sets it for the engine to read.
    struct RecordingView : WakeView
    {
        QStringList statusTexts;
        QList<qint32> selection;
        QList<qint32> shownHosts;
        void showStatusText(const QString& text) override { statusTexts.append(text); }
        QList<qint32> selectedHostIndexes() const override { return selection; }
        void showHostState(qint32 hostIndex) override { shownHosts.append(hostIndex); }
    };

    TestServices t;
    HostInventory inventory;
    PacketSocket socket;
    PacketReceiver receiver;
    WakeSettings settings;
    RecordingView view;
    // Returns the settings as they are at the time of the call, so the port set later in the
    // constructor still takes effect. The captured this ties the engine to this one fixture, which
    // must therefore not be copied.
    WakeEngine engine{t.services, inventory, socket, [this] {
                          return settings;
                      }};

    WakeFixture()
    {
        settings.destinationPort = receiver.port();
        engine.setView(&view);
    }

    // A host whose packets go to the loopback address unchanged; returns its index.
    qint32 addHost(const QString& name, const QString& mac, const QString& groups = {})
    {
        HostRecord host;
        host.hostName = name;
        host.macAddress = mac;
        host.ipAddress = QStringLiteral("127.0.0.1");
        host.subnetAddress = QStringLiteral("127.0.0.1");
        host.subnetMask = QStringLiteral("255.255.255.255");
        host.groups = groups;
        const qint32 index = inventory.hostCount;
        // The first host goes into slot 0, which the table is expected to have already; the second
        // resizes it to 2.
        if (index > 0)
            inventory.hostTable.resize(index + 1);
        inventory.hostTable.store(index, host);
        inventory.hostCount = index + 1;
        return index;
    }

    void addGroup(const QString& name)
    {
        GroupRecord group;
        group.groupName = name;
        // Needs the spare slot to exist: with Lab and the spare in the table the size is 2, and
        // the new group goes to index 1.
        inventory.groupTable.insert(inventory.groupTable.size() - 1, group); // before the spare
    }

    // "00:11:22:AA:BB:CC" -> its six bytes
    static QByteArray macBytes(const QString& mac)
    {
        // Works on a copy, because remove() changes the string it is called on.
        return QByteArray::fromHex(QString(mac).remove(QLatin1Char(':')).toLatin1());
    }
};
