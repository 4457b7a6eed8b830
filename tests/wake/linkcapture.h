/*
 * Watches one network interface through a packet socket and picks out the IPv4 UDP datagrams that
 * leave by it. The kernel queues frames from construction on; sent() empties that queue into
 * m_sent, and carrying() filters the result by payload. Check isOpen() first, as a socket that
 * could not be opened or bound simply yields no datagrams.
 */
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTest>

#include <arpa/inet.h>
#include <cerrno>
#include <linux/if_ether.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// What leaves this machine by one network interface: a packet socket on the interface sees every
// frame sent there, and keeps the IPv4 UDP datagrams among them.
class LinkCapture
{
public:
    struct Datagram
    {
        QString destination;
        quint16 port = 0;
        QByteArray payload;
    };

    explicit LinkCapture(const QString& interfaceName)
    {
        // SOCK_DGRAM removes the link header, so a frame starts with its IP header. Non-blocking
        // lets sent() stop at an empty queue. Packet sockets need the CAP_NET_RAW right.
        m_fd = ::socket(AF_PACKET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, htons(ETH_P_ALL));
        sockaddr_ll link{};
        link.sll_family = AF_PACKET;
        link.sll_protocol = htons(ETH_P_ALL);
        link.sll_ifindex = static_cast<int>(::if_nametoindex(interfaceName.toLocal8Bit().constData()));
        // Index 0 means an unknown name. Binding to it would listen on all interfaces, so it
        // counts as failure.
        if (m_fd >= 0 &&
            (link.sll_ifindex == 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&link), sizeof link) != 0)) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~LinkCapture()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // A copy would close the same descriptor twice.
    LinkCapture(const LinkCapture&) = delete;
    LinkCapture& operator=(const LinkCapture&) = delete;

    bool isOpen() const { return m_fd >= 0; }

    // The UDP datagrams sent by the interface so far.
    const QList<Datagram>& sent()
    {
        unsigned char frame[2048];
        for (;;) {
            sockaddr_ll from{};
            socklen_t fromLength = sizeof from;
            const ssize_t length =
                ::recvfrom(m_fd, frame, sizeof frame, 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
            // Normally the queue is empty now; earlier finds are kept.
            if (length < 0)
                return m_sent;
            // 28 bytes are the shortest IPv4 header, 20, plus the UDP header, 8.
            if (from.sll_pkttype != PACKET_OUTGOING || from.sll_protocol != htons(ETH_P_IP) || length < 28)
                continue;
            // The low four bits count 32-bit words: 0x45 gives 5 * 4 = 20 bytes.
            const size_t header = (frame[0] & 0x0F) * 4u;
            if (frame[9] != IPPROTO_UDP || size_t(length) < header + 8)
                continue;
            char destination[INET_ADDRSTRLEN] = {};
            ::inet_ntop(AF_INET, frame + 16, destination, sizeof destination);
            // The port is in network byte order: 0x00 0x09 is 9.
            const quint16 port = static_cast<quint16>(frame[header + 2] << 8 | frame[header + 3]);
            m_sent.append({QString::fromLatin1(destination), port,
                           QByteArray(reinterpret_cast<const char*>(frame + header + 8),
                                      static_cast<qsizetype>(size_t(length) - header - 8))});
        }
    }

    // The datagrams sent so far that carry `payload`.
    QList<Datagram> carrying(const QByteArray& payload)
    {
        QList<Datagram> matching;
        for (const Datagram& d : sent()) {
            if (d.payload == payload)
                matching.append(d);
        }
        return matching;
    }

private:
    int m_fd = -1;
    QList<Datagram> m_sent;
};
