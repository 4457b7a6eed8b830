#include "status/echochannel.h"

#include <QCoreApplication>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

// Linux: an unprivileged ICMP datagram socket where net.ipv4.ping_group_range
// allows it, else a raw socket. Both are non-blocking and driven by poll().
namespace {

using Clock = std::chrono::steady_clock;

constexpr quint8 IcmpEchoReply = 0;
constexpr quint8 IcmpEchoRequest = 8;
constexpr int IcmpHeaderSize = 8;
// ICMP_FILTER of <linux/icmp.h>, which clashes with the glibc ICMP headers.
constexpr int IcmpFilterOption = 1;
// Sequence numbers of two consecutive rounds on one socket never overlap.
constexpr qsizetype MaxRound = 16384;
// Sends between two reads of the replies that have come in meanwhile.
constexpr qsizetype ReadEvery = 32;
// The pause before refused requests are tried again.
constexpr int RetryPauseMs = 5;
// Refused sends in a row after which a sweep stops trying until its next round.
constexpr qsizetype MaxRefusedInARow = 64;

quint16 checksum(const unsigned char* data, size_t length)
{
    quint32 sum = 0;
    for (size_t i = 0; i + 1 < length; i += 2)
        sum += static_cast<quint32>(data[i] << 8 | data[i + 1]);
    if (length % 2)
        sum += static_cast<quint32>(data[length - 1] << 8);
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<quint16>(~sum);
}

// When the kernel received the packet, on our clock: a busy machine may read
// a reply late, but it still counts when it arrived in time.
Clock::time_point arrivalTime(msghdr& message)
{
    const Clock::time_point now = Clock::now();
    for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
        if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_TIMESTAMPNS)
            continue;
        timespec received{};
        std::memcpy(&received, CMSG_DATA(c), sizeof received);
        timespec wall{};
        ::clock_gettime(CLOCK_REALTIME, &wall);
        const auto age = std::chrono::seconds(wall.tv_sec - received.tv_sec) +
                         std::chrono::nanoseconds(wall.tv_nsec - received.tv_nsec);
        if (age > std::chrono::nanoseconds::zero())
            return now - std::chrono::duration_cast<Clock::duration>(age);
    }
    return now;
}

QString programPath()
{
    return QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QStringLiteral("zuvo");
}

} // namespace

struct EchoChannel::Impl
{
    int fd = -1;
    Kind kind = Kind::Datagram;
    // Raw sockets see every echo reply of the machine; the kernel sets and
    // checks the identifier of datagram sockets itself.
    quint16 identifier = 0;
    quint16 nextSequence = 0;

    ~Impl()
    {
        if (fd >= 0)
            ::close(fd);
    }

    void round(const quint32* addresses, qsizetype count, QByteArrayView payload, qint32 timeoutMs,
               Reply* replies);
    // Takes every reply waiting in the queue; the number that answered a request of this round.
    qsizetype readReplies(const quint32* addresses, quint16 base, qsizetype sent,
                          const std::vector<Clock::time_point>& sentAt, std::vector<bool>& waiting,
                          std::chrono::milliseconds timeout, Reply* replies);
};

EchoChannel::EchoChannel(std::unique_ptr<Impl> impl) : d(std::move(impl)) {}
EchoChannel::~EchoChannel() = default;

EchoChannel::Kind EchoChannel::kind() const
{
    return d->kind;
}

std::unique_ptr<EchoChannel> EchoChannel::open(QString& why)
{
    auto impl = std::make_unique<Impl>();
    impl->nextSequence = static_cast<quint16>(QRandomGenerator::global()->bounded(0x10000));
    impl->fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_ICMP);
    const int datagramError = errno;
    if (impl->fd < 0) {
        impl->fd = ::socket(AF_INET, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_ICMP);
        if (impl->fd < 0) {
            const int rawError = errno;
            why = QStringLiteral("No ICMP echo request can be sent (ICMP datagram socket: ") +
                  QString::fromLocal8Bit(std::strerror(datagramError)) + QStringLiteral("; raw socket: ") +
                  QString::fromLocal8Bit(std::strerror(rawError)) +
                  QStringLiteral("), so every host will show Offline. To fix this, allow unprivileged "
                                 "echo requests with \"sysctl -w net.ipv4.ping_group_range='0 2147483647'\" "
                                 "(as root; add it to /etc/sysctl.d to keep it), or allow raw sockets "
                                 "for the program with \"setcap cap_net_raw+ep ") +
                  programPath() + QStringLiteral("\".");
            return nullptr;
        }
        impl->kind = Kind::Raw;
        impl->identifier = static_cast<quint16>(QRandomGenerator::global()->bounded(0x10000));
        // Only echo replies; everything else the machine receives stays out of the queue.
        const quint32 filter = ~(1u << IcmpEchoReply);
        ::setsockopt(impl->fd, SOL_RAW, IcmpFilterOption, &filter, sizeof filter);
    }
    const int on = 1;
    ::setsockopt(impl->fd, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);
    return std::unique_ptr<EchoChannel>(new EchoChannel(std::move(impl)));
}

QList<EchoChannel::Reply> EchoChannel::exchange(const QList<quint32>& addresses, QByteArrayView payload,
                                                qint32 timeoutMs)
{
    QList<Reply> replies(addresses.size());
    // Room for many replies at once (about 1 KiB each in the kernel). Above net.core.rmem_max only
    // a privileged process gets it; replies are read while sending in any case.
    const int buffer = static_cast<int>(std::min<qsizetype>(addresses.size(), MaxRound) * 1024 + 65536);
    if (::setsockopt(d->fd, SOL_SOCKET, SO_RCVBUFFORCE, &buffer, sizeof buffer) != 0)
        ::setsockopt(d->fd, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
    for (qsizetype start = 0; start < addresses.size(); start += MaxRound)
        d->round(addresses.constData() + start, std::min(MaxRound, addresses.size() - start), payload,
                 timeoutMs, replies.data() + start);
    return replies;
}

void EchoChannel::Impl::round(const quint32* addresses, qsizetype count, QByteArrayView payload,
                              qint32 timeoutMs, Reply* replies)
{
    const auto timeout = std::chrono::milliseconds(std::max(timeoutMs, 0));
    // The kernel refuses sends (ENOBUFS) while its queue of packets waiting for address resolution is
    // full; it drains as silent addresses fail, after about three seconds each. A pass waits that
    // long for room, and only then gives up the hosts it could not probe.
    const auto stallLimit = std::max<Clock::duration>(timeout, std::chrono::seconds(5));
    const quint16 base = nextSequence;
    nextSequence = static_cast<quint16>(nextSequence + count);

    std::vector<unsigned char> packet(IcmpHeaderSize + static_cast<size_t>(payload.size()));
    std::memcpy(packet.data() + IcmpHeaderSize, payload.data(), static_cast<size_t>(payload.size()));
    std::vector<Clock::time_point> sentAt(static_cast<size_t>(count));
    std::vector<bool> waiting(static_cast<size_t>(count), false);

    Clock::time_point lastSent = Clock::now();
    Clock::time_point lastProgress = lastSent;
    qsizetype outstanding = 0; // sent and not yet answered
    // Hosts still to send to, in order; a refused one goes to the back and is tried again.
    std::vector<qsizetype> queue(static_cast<size_t>(count));
    for (qsizetype i = 0; i < count; ++i)
        queue[static_cast<size_t>(i)] = i;
    std::vector<qsizetype> refused;

    const auto send = [&](qsizetype index) {
        const quint16 sequence = static_cast<quint16>(base + index);
        packet[0] = IcmpEchoRequest;
        packet[1] = 0;
        packet[2] = packet[3] = 0;
        packet[4] = static_cast<unsigned char>(identifier >> 8);
        packet[5] = static_cast<unsigned char>(identifier);
        packet[6] = static_cast<unsigned char>(sequence >> 8);
        packet[7] = static_cast<unsigned char>(sequence);
        const quint16 sum = checksum(packet.data(), packet.size());
        packet[2] = static_cast<unsigned char>(sum >> 8);
        packet[3] = static_cast<unsigned char>(sum);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = addresses[index];
        for (;;) {
            const ssize_t sent =
                ::sendto(fd, packet.data(), packet.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
            if (sent >= 0)
                return 0;
            if (errno != EINTR)
                return errno;
        }
    };

    while (!queue.empty()) {
        refused.clear();
        qsizetype sinceRead = 0;
        qsizetype refusedInARow = 0;
        for (const qsizetype index : queue) {
            // Once the queue is plainly full, the rest of this sweep waits for the next one.
            const int error = refusedInARow < MaxRefusedInARow ? send(index) : ENOBUFS;
            if (error == ENOBUFS || error == EAGAIN || error == EWOULDBLOCK) {
                refused.push_back(index); // no room now: tried again after the others
                ++refusedInARow;
                continue;
            }
            refusedInARow = 0;
            replies[index].probed = true;
            if (error == 0) {
                lastSent = lastProgress = sentAt[static_cast<size_t>(index)] = Clock::now();
                waiting[static_cast<size_t>(index)] = true;
                ++outstanding;
            }
            // Any other refusal (no route, a broadcast address) fails this host at once.
            // Replies are read while sending, so that they never overflow the receive queue.
            if (++sinceRead == ReadEvery) {
                sinceRead = 0;
                outstanding -= readReplies(addresses, base, count, sentAt, waiting, timeout, replies);
            }
        }
        queue.swap(refused);
        if (queue.empty())
            break;
        if (Clock::now() - lastProgress > stallLimit)
            break; // these hosts stay unprobed: the caller keeps their state
        // Room comes back as pending resolutions fail; read replies meanwhile.
        pollfd descriptor{fd, POLLIN, 0};
        if (::poll(&descriptor, 1, RetryPauseMs) > 0)
            outstanding -= readReplies(addresses, base, count, sentAt, waiting, timeout, replies);
    }

    for (;;) {
        if (outstanding == 0)
            return;
        const Clock::time_point now = Clock::now();
        const bool expired = now >= lastSent + timeout;
        const auto wait = expired ? std::chrono::milliseconds(0)
                                  : std::chrono::ceil<std::chrono::milliseconds>(lastSent + timeout - now);
        pollfd descriptor{fd, POLLIN, 0};
        // Even when the time is up, replies that came in time may still wait in the queue.
        if (::poll(&descriptor, 1, static_cast<int>(wait.count())) > 0)
            outstanding -= readReplies(addresses, base, count, sentAt, waiting, timeout, replies);
        if (expired)
            return;
    }
}

qsizetype EchoChannel::Impl::readReplies(const quint32* addresses, quint16 base, qsizetype sent,
                                         const std::vector<Clock::time_point>& sentAt,
                                         std::vector<bool>& waiting, std::chrono::milliseconds timeout,
                                         Reply* replies)
{
    qsizetype answered = 0;
    unsigned char in[1024];
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(timespec))];
    for (;;) {
        sockaddr_in from{};
        iovec data{in, sizeof in};
        msghdr message{};
        message.msg_name = &from;
        message.msg_namelen = sizeof from;
        message.msg_iov = &data;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        const ssize_t length = ::recvmsg(fd, &message, 0);
        if (length < 0) {
            if (errno == EINTR)
                continue;
            return answered;
        }
        const Clock::time_point arrived = arrivalTime(message);
        const unsigned char* icmp = in;
        ssize_t icmpLength = length;
        if (kind == Kind::Raw) {
            // Raw sockets deliver the IP header too.
            const ssize_t headerLength = (in[0] & 0x0F) * 4;
            if (length < headerLength || (in[0] >> 4) != 4)
                continue;
            icmp = in + headerLength;
            icmpLength = length - headerLength;
        }
        if (icmpLength < IcmpHeaderSize || icmp[0] != IcmpEchoReply || icmp[1] != 0)
            continue;
        const quint16 id = static_cast<quint16>(icmp[4] << 8 | icmp[5]);
        const quint16 sequence = static_cast<quint16>(icmp[6] << 8 | icmp[7]);
        if (kind == Kind::Raw && id != identifier)
            continue;
        const auto index = static_cast<quint16>(sequence - base);
        if (index >= sent || !waiting[index] || from.sin_addr.s_addr != addresses[index])
            continue;
        const auto roundTrip = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::max(arrived, sentAt[index]) - sentAt[index]);
        if (roundTrip > timeout)
            continue; // too late: the request has already failed
        waiting[index] = false;
        ++answered;
        replies[index] = {true, true, static_cast<qint32>(roundTrip.count())};
    }
}
