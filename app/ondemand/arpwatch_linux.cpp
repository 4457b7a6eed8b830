#include "ondemand/arpwatch.h"

#include "ondemand/filteredsocket_linux.h"

#include <QSocketNotifier>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <linux/filter.h>
#include <linux/if_ether.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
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
    // EtherType ARP and operation 1 or 2 (request, reply), else dropped in the kernel: a busy LAN's
    // other frames never wake this process.
    const sock_filter code[] = {
        BPF_STMT(BPF_LD | BPF_H | BPF_ABS, 12),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, ETH_P_ARP, 0, 4),
        BPF_STMT(BPF_LD | BPF_H | BPF_ABS, 20),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 1, 1, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 2, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, 0x0000ffff),
        BPF_STMT(BPF_RET | BPF_K, 0),
    };
    const int fd = openFilteredPacketSocket(ETH_P_ARP, code, sizeof code / sizeof code[0],
                                            QStringLiteral("watching ARP requests"), error);
    if (fd < 0)
        return false;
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
        if (auto packet = parseArpPacket(QByteArray(buffer, qsizetype(size)))) {
            packet->interfaceIndex = from.sll_ifindex;
            emit arpSeen(*packet);
        }
    }
}

bool ArpWatch::send(int interfaceIndex, const QByteArray& frame)
{
    if (m_fd < 0 || frame.size() < 14)
        return false;
    sockaddr_ll link{};
    link.sll_family = AF_PACKET;
    link.sll_protocol = htons(ETH_P_ARP);
    link.sll_ifindex = interfaceIndex;
    link.sll_halen = 6;
    std::memcpy(link.sll_addr, frame.constData(), 6);
    return ::sendto(m_fd, frame.constData(), size_t(frame.size()), 0,
                    reinterpret_cast<const sockaddr*>(&link), sizeof link) == ssize_t(frame.size());
}

namespace {
bool interfaceRequest(int interfaceIndex, unsigned long what, ifreq& request)
{
    if (::if_indextoname(unsigned(interfaceIndex), request.ifr_name) == nullptr)
        return false;
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const bool ok = fd >= 0 && ::ioctl(fd, what, &request) == 0;
    if (fd >= 0)
        ::close(fd);
    return ok;
}
} // namespace

QByteArray ArpWatch::interfaceMac(int interfaceIndex)
{
    ifreq request{};
    if (!interfaceRequest(interfaceIndex, SIOCGIFHWADDR, request))
        return {};
    return QByteArray(request.ifr_hwaddr.sa_data, 6);
}

quint32 ArpWatch::interfaceAddress(int interfaceIndex)
{
    ifreq request{};
    if (!interfaceRequest(interfaceIndex, SIOCGIFADDR, request))
        return 0;
    return ntohl(reinterpret_cast<const sockaddr_in*>(&request.ifr_addr)->sin_addr.s_addr);
}
