#include "wake/ethernetwake.h"

#include <QtGlobal>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <linux/if_packet.h>
#include <net/if.h>
#include <sys/socket.h>
#include <unistd.h>

namespace EthernetWake {

QString send(const QString& interfaceName, const QByteArray& targetMac, const QByteArray& payload)
{
    if (targetMac.size() != 6)
        return QStringLiteral("invalid MAC address");
    const unsigned index = ::if_nametoindex(interfaceName.toLocal8Bit().constData());
    if (index == 0)
        return QStringLiteral("no network interface \"%1\"").arg(interfaceName);
    // A datagram packet socket: the system writes the Ethernet header with the interface's own
    // address as the source, as it does for every other frame the interface sends.
    const int fd = ::socket(AF_PACKET, SOCK_DGRAM | SOCK_CLOEXEC, htons(EtherType));
    if (fd < 0) {
        if (errno == EPERM || errno == EACCES)
            return QStringLiteral(
                "raw Ethernet wake needs the right to send raw packets (CAP_NET_RAW), which this "
                "process lacks: run it with that capability (the systemd unit grants it) or wake by UDP");
        return QStringLiteral("cannot open a packet socket: %1")
            .arg(QString::fromLocal8Bit(std::strerror(errno)));
    }
    sockaddr_ll link{};
    link.sll_family = AF_PACKET;
    link.sll_protocol = htons(EtherType);
    link.sll_ifindex = int(index);
    link.sll_halen = 6;
    std::memcpy(link.sll_addr, targetMac.constData(), 6);
    const ssize_t sent = ::sendto(fd, payload.constData(), size_t(payload.size()), 0,
                                  reinterpret_cast<const sockaddr*>(&link), sizeof link);
    const int sendError = errno;
    ::close(fd);
    if (sent != ssize_t(payload.size()))
        return QStringLiteral("the raw Ethernet frame did not go out by %1: %2")
            .arg(interfaceName, sent < 0 ? QString::fromLocal8Bit(std::strerror(sendError))
                                         : QStringLiteral("only part of it was sent"));
    return {};
}

} // namespace EthernetWake
