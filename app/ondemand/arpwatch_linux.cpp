#include "ondemand/arpwatch.h"

#include <QSocketNotifier>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <linux/filter.h>
#include <linux/if_ether.h>
#include <linux/if_packet.h>
#include <sys/socket.h>
#include <unistd.h>

ArpWatch::ArpWatch(QObject* parent) : QObject(parent) {}

ArpWatch::~ArpWatch()
{
    stop();
}

bool ArpWatch::start(QString* error)
{
    if (m_fd >= 0)
        return true;
    const int fd = ::socket(AF_PACKET, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, htons(ETH_P_ARP));
    if (fd < 0) {
        if (error)
            *error = errno == EPERM || errno == EACCES
                         ? QStringLiteral("watching ARP requests needs the right to read raw packets "
                                          "(CAP_NET_RAW), which this process lacks")
                         : QStringLiteral("cannot open a packet socket: %1")
                               .arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    // EtherType ARP and operation 1 (request), else dropped in the kernel: a busy LAN's other
    // frames never wake this process.
    sock_filter code[] = {
        BPF_STMT(BPF_LD | BPF_H | BPF_ABS, 12), BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, ETH_P_ARP, 0, 3),
        BPF_STMT(BPF_LD | BPF_H | BPF_ABS, 20), BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 1, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, 0x0000ffff),  BPF_STMT(BPF_RET | BPF_K, 0),
    };
    sock_fprog program{static_cast<unsigned short>(sizeof code / sizeof code[0]), code};
    if (::setsockopt(fd, SOL_SOCKET, SO_ATTACH_FILTER, &program, sizeof program) != 0) {
        if (error)
            *error = QStringLiteral("cannot filter the packet socket: %1")
                         .arg(QString::fromLocal8Bit(std::strerror(errno)));
        ::close(fd);
        return false;
    }
    m_fd = fd;
    m_notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &ArpWatch::readRequests);
    return true;
}

void ArpWatch::stop()
{
    delete m_notifier;
    m_notifier = nullptr;
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

void ArpWatch::readRequests()
{
    char buffer[256];
    // A bounded number per wake-up, so a flood cannot hold the event loop.
    for (int i = 0; i < 64 && m_fd >= 0; ++i) {
        sockaddr_ll from{};
        socklen_t length = sizeof from;
        const ssize_t size =
            ::recvfrom(m_fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &length);
        if (size < 0)
            return;
        if (from.sll_pkttype == PACKET_OUTGOING)
            continue; // this machine's own requests
        if (const auto request = parseArpRequest(QByteArray(buffer, qsizetype(size))))
            emit requestSeen(*request);
    }
}
