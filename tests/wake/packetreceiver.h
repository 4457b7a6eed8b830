#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QNetworkDatagram>
#include <QTest>
#include <QUdpSocket>

// Receives magic packets on a free port of the loopback address and keeps
// each with its arrival time.
class PacketReceiver
{
public:
    struct Packet
    {
        QByteArray data;
        qint64 arrivedMs;
        QString sender;
    };

    PacketReceiver()
    {
        m_socket.bind(QHostAddress(QHostAddress::LocalHost), 0);
        // Room for bursts that arrive while nobody reads (the kernel may grant less).
        m_socket.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 4 << 20);
        m_clock.start();
    }

    quint16 port() const { return m_socket.localPort(); }

    // Takes what has arrived so far, without running the event loop.
    const QList<Packet>& collect()
    {
        while (m_socket.hasPendingDatagrams()) {
            const QNetworkDatagram datagram = m_socket.receiveDatagram();
            m_packets.append({datagram.data(), m_clock.elapsed(), datagram.senderAddress().toString()});
        }
        return m_packets;
    }

    // Runs the event loop until `count` packets have arrived or the time is up.
    bool waitFor(qsizetype count, int timeoutMs = 5000)
    {
        QElapsedTimer waited;
        waited.start();
        while (collect().size() < count && waited.elapsed() < timeoutMs)
            QTest::qWait(5);
        return collect().size() >= count;
    }

    // Packets whose card address (the bytes after the six 0xFF) is `mac`, 6 bytes.
    QList<Packet> forMac(const QByteArray& mac)
    {
        QList<Packet> matching;
        for (const Packet& p : collect()) {
            if (p.data.mid(6, 6) == mac)
                matching.append(p);
        }
        return matching;
    }

    static QByteArray expectedPacket(const QByteArray& mac)
    {
        QByteArray packet(6, char(0xFF));
        for (int i = 0; i < 16; ++i)
            packet.append(mac);
        return packet;
    }

private:
    QUdpSocket m_socket;
    QElapsedTimer m_clock;
    QList<Packet> m_packets;
};
