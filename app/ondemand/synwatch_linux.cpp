#include "ondemand/synwatch.h"

#include "ondemand/filteredsocket_linux.h"

#include <QSocketNotifier>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <linux/filter.h>
#include <linux/if_ether.h>
#include <linux/if_packet.h>
#include <sys/socket.h>
#include <unistd.h>

SynWatch::SynWatch(QObject* parent) : QObject(parent) {}

SynWatch::~SynWatch()
{
    stop();
}

bool SynWatch::start(QString* error)
{
    if (m_fd >= 0)
        return true;
    // IPv4, TCP, first fragment, SYN set and ACK clear; everything else stays in the kernel.
    const sock_filter code[] = {
        BPF_STMT(BPF_LD | BPF_H | BPF_ABS, 12),    BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, ETH_P_IP, 0, 9),
        BPF_STMT(BPF_LD | BPF_B | BPF_ABS, 23),    BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 6, 0, 7),
        BPF_STMT(BPF_LD | BPF_H | BPF_ABS, 20),    BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, 0x1fff, 5, 0),
        BPF_STMT(BPF_LDX | BPF_B | BPF_MSH, 14),   BPF_STMT(BPF_LD | BPF_B | BPF_IND, 27),
        BPF_STMT(BPF_ALU | BPF_AND | BPF_K, 0x12), BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 0x02, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, 0x0000ffff),     BPF_STMT(BPF_RET | BPF_K, 0),
    };
    const int fd = openFilteredPacketSocket(ETH_P_IP, code, sizeof code / sizeof code[0],
                                            QStringLiteral("taking SYNs for sleeping hosts"), error);
    if (fd < 0)
        return false;
    m_fd = fd;
    m_notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &SynWatch::readSyns);
    return true;
}

void SynWatch::stop()
{
    delete m_notifier;
    m_notifier = nullptr;
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

void SynWatch::readSyns()
{
    char buffer[128];
    for (int i = 0; i < 64 && m_fd >= 0; ++i) {
        sockaddr_ll from{};
        socklen_t length = sizeof from;
        const ssize_t size =
            ::recvfrom(m_fd, buffer, sizeof buffer, MSG_TRUNC, reinterpret_cast<sockaddr*>(&from), &length);
        if (size < 0)
            return;
        if (from.sll_pkttype != PACKET_HOST)
            continue; // only what was sent to this machine's MAC
        if (const auto syn = parseTcpSyn(QByteArray(buffer, qMin<qsizetype>(size, sizeof buffer))))
            emit synSeen(*syn);
    }
}
