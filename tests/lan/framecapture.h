#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <arpa/inet.h>
#include <linux/if_ether.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <sys/socket.h>
#include <unistd.h>

// Whole Ethernet frames of one EtherType seen on one interface of this namespace, header included,
// with whether this machine sent them: for comparing bytes on the wire.
class FrameCapture
{
public:
    struct Frame
    {
        QByteArray bytes;
        bool outgoing = false;
    };

    // Opened for every protocol: the system shows the frames it sends only to such sockets.
    FrameCapture(const QString& interfaceName, quint16 etherType) : m_etherType(etherType)
    {
        m_fd = ::socket(AF_PACKET, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, htons(ETH_P_ALL));
        sockaddr_ll link{};
        link.sll_family = AF_PACKET;
        link.sll_protocol = htons(ETH_P_ALL);
        // Room for a flood read only at the end (root may go beyond the system's limit).
        const int buffer = 8 << 20;
        if (m_fd >= 0)
            ::setsockopt(m_fd, SOL_SOCKET, SO_RCVBUFFORCE, &buffer, sizeof buffer);
        link.sll_ifindex = static_cast<int>(::if_nametoindex(interfaceName.toLocal8Bit().constData()));
        if (m_fd >= 0 &&
            (link.sll_ifindex == 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&link), sizeof link) != 0)) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~FrameCapture()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FrameCapture(const FrameCapture&) = delete;
    FrameCapture& operator=(const FrameCapture&) = delete;

    bool isOpen() const { return m_fd >= 0; }

    // Every frame seen so far.
    const QList<Frame>& frames()
    {
        char buffer[2048];
        for (;;) {
            sockaddr_ll from{};
            socklen_t fromLength = sizeof from;
            const ssize_t length =
                ::recvfrom(m_fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
            if (length < 0)
                return m_frames;
            if (ntohs(from.sll_protocol) != m_etherType)
                continue;
            m_frames.append(
                {QByteArray(buffer, static_cast<qsizetype>(length)), from.sll_pkttype == PACKET_OUTGOING});
        }
    }
    QList<QByteArray> sent()
    {
        QList<QByteArray> out;
        for (const Frame& f : frames()) {
            if (f.outgoing)
                out.append(f.bytes);
        }
        return out;
    }
    void clear()
    {
        frames();
        m_frames.clear();
    }

private:
    quint16 m_etherType;
    int m_fd = -1;
    QList<Frame> m_frames;
};
