#include "ondemand/filteredsocket_linux.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

namespace {
QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}
} // namespace

int openFilteredPacketSocket(int etherType, const sock_filter* code, std::size_t length,
                             const QString& purpose, QString* error)
{
    const int fd = ::socket(AF_PACKET, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, htons(quint16(etherType)));
    if (fd < 0) {
        if (error)
            *error = errno == EPERM || errno == EACCES
                         ? QStringLiteral("%1 needs the right to read raw packets (CAP_NET_RAW), which this "
                                          "process lacks")
                               .arg(purpose)
                         : QStringLiteral("cannot open a packet socket: %1").arg(systemError());
        return -1;
    }
    sock_fprog program{static_cast<unsigned short>(length), const_cast<sock_filter*>(code)};
    if (::setsockopt(fd, SOL_SOCKET, SO_ATTACH_FILTER, &program, sizeof program) != 0) {
        if (error)
            *error = QStringLiteral("cannot filter the packet socket: %1").arg(systemError());
        ::close(fd);
        return -1;
    }
    return fd;
}
