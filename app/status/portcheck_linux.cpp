#include "status/portcheck.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

// Linux: one non-blocking socket per connection, all watched by one poll().
namespace {

using Clock = std::chrono::steady_clock;

// Descriptors kept free for the rest of the program while a pass runs.
constexpr rlim_t ReservedDescriptors = 128;
constexpr qsizetype MaxOpenAtOnce = 4096;

qsizetype openLimit()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return MaxOpenAtOnce;
    const rlim_t free =
        limit.rlim_cur > ReservedDescriptors * 2 ? limit.rlim_cur - ReservedDescriptors : limit.rlim_cur / 2;
    return std::clamp<qsizetype>(static_cast<qsizetype>(free), 1, MaxOpenAtOnce);
}

// Accepted, or refused where a refusal comes from the host: either way it is there. Unreachable,
// timed out and the like are not an answer.
bool isAnswer(int error, bool refusalCounts)
{
    return error == 0 || (refusalCounts && error == ECONNREFUSED);
}

struct Attempt
{
    qsizetype target = 0;
    Clock::time_point started;
};

} // namespace

QList<PortAnswer> checkTcpPorts(const QList<PortTarget>& targets, Clock::time_point deadline)
{
    QList<PortAnswer> answers(targets.size());
    const qsizetype limit = openLimit();
    std::vector<pollfd> descriptors;
    std::vector<Attempt> attempts;
    qsizetype next = 0;

    const auto finish = [&](qsizetype slot, bool answered, Clock::time_point at) {
        if (answered) {
            const Attempt& attempt = attempts[static_cast<size_t>(slot)];
            answers[attempt.target] = {
                true,
                static_cast<qint32>(
                    std::chrono::duration_cast<std::chrono::milliseconds>(at - attempt.started).count())};
        }
        ::close(descriptors[static_cast<size_t>(slot)].fd);
        descriptors[static_cast<size_t>(slot)] = descriptors.back();
        descriptors.pop_back();
        attempts[static_cast<size_t>(slot)] = attempts.back();
        attempts.pop_back();
    };

    while (next < targets.size() || !descriptors.empty()) {
        // Start as many connections as the descriptors allow.
        while (next < targets.size() && static_cast<qsizetype>(descriptors.size()) < limit) {
            const qsizetype index = next++;
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            if (fd < 0)
                continue; // no socket: the target stays unanswered
            // Closing resets the connection: nothing lingers, no port stays in TIME_WAIT.
            const linger reset{1, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
            sockaddr_in to{};
            to.sin_family = AF_INET;
            to.sin_port = htons(targets.at(index).port);
            to.sin_addr.s_addr = targets.at(index).address;
            const Clock::time_point started = Clock::now();
            int result = ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to);
            while (result != 0 && errno == EINTR)
                result = ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to);
            if (result == 0 || errno != EINPROGRESS) {
                // Settled at once (this machine's own ports, or no route).
                if (isAnswer(result == 0 ? 0 : errno, targets.at(index).refusalCounts))
                    answers[index] = {true, 0};
                ::close(fd);
                continue;
            }
            descriptors.push_back({fd, POLLOUT, 0});
            attempts.push_back({index, started});
        }
        if (descriptors.empty())
            continue;

        const Clock::time_point now = Clock::now();
        const auto wait = std::max<Clock::duration>(deadline - now, Clock::duration::zero());
        const int ready =
            ::poll(descriptors.data(), descriptors.size(),
                   static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(wait).count()));
        if (ready < 0 && errno != EINTR)
            break;
        const Clock::time_point woke = Clock::now();
        // Settled connections first: an answer that came in time counts even when this thread woke late.
        for (qsizetype slot = static_cast<qsizetype>(descriptors.size()) - 1; slot >= 0; --slot) {
            if (descriptors[static_cast<size_t>(slot)].revents == 0)
                continue;
            int error = 0;
            socklen_t length = sizeof error;
            ::getsockopt(descriptors[static_cast<size_t>(slot)].fd, SOL_SOCKET, SO_ERROR, &error, &length);
            finish(slot,
                   isAnswer(error, targets.at(attempts[static_cast<size_t>(slot)].target).refusalCounts),
                   woke);
        }
        for (qsizetype slot = static_cast<qsizetype>(descriptors.size()) - 1; slot >= 0; --slot) {
            if (woke >= deadline)
                finish(slot, false, woke);
        }
    }
    for (const pollfd& descriptor : descriptors)
        ::close(descriptor.fd);
    return answers;
}

QList<OwnSubnet> ownSubnets()
{
    QList<OwnSubnet> subnets;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return subnets;
    for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        if (!entry->ifa_addr || !entry->ifa_netmask || entry->ifa_addr->sa_family != AF_INET ||
            !(entry->ifa_flags & IFF_UP))
            continue;
        subnets.append({reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr,
                        reinterpret_cast<const sockaddr_in*>(entry->ifa_netmask)->sin_addr.s_addr});
    }
    ::freeifaddrs(list);
    return subnets;
}
