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
        host.HostName = name;
        host.MACAddress = mac;
        host.IPAddress = QStringLiteral("127.0.0.1");
        host.SubnetAddress = QStringLiteral("127.0.0.1");
        host.SubnetMask = QStringLiteral("255.255.255.255");
        host.Groups = groups;
        const qint32 index = inventory.HostCount;
        if (index > 0)
            inventory.HostTable.resize(index + 1);
        inventory.HostTable.store(index, host);
        inventory.HostCount = index + 1;
        return index;
    }

    void addGroup(const QString& name)
    {
        GroupRecord group;
        group.GroupName = name;
        inventory.GroupTable.insert(inventory.GroupTable.size() - 1, group); // before the spare
    }

    // "00:11:22:AA:BB:CC" -> its six bytes
    static QByteArray macBytes(const QString& mac)
    {
        return QByteArray::fromHex(QString(mac).remove(QLatin1Char(':')).toLatin1());
    }
};
