#include "status/portcheck.h"

// clang-format off
#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>
// clang-format on

#include <algorithm>
#include <chrono>
#include <vector>

// Windows: one non-blocking socket per connection, all watched by one WSAPoll().
// The caller has started Winsock (socketsInitialize).
namespace {

using Clock = std::chrono::steady_clock;

// Sockets open at once; the rest start as earlier ones settle.
constexpr qsizetype MaxOpenAtOnce = 1024;

// Accepted, or refused where a refusal comes from the host (see PortTarget::refusalCounts).
bool isAnswer(int error, bool refusalCounts)
{
    return error == 0 || (refusalCounts && error == WSAECONNREFUSED);
}

struct Attempt
{
    // Index into `targets` and `answers`; the slot itself changes as other attempts finish.
    qsizetype target = 0;
    Clock::time_point started;
};

} // namespace

QList<PortAnswer> checkTcpPorts(const QList<PortTarget>& targets, Clock::time_point deadline)
{
    QList<PortAnswer> answers(targets.size());
    std::vector<WSAPOLLFD> descriptors;
    std::vector<Attempt> attempts;
    qsizetype next = 0;

    const auto finish = [&](size_t slot, bool answered, Clock::time_point at) {
        if (answered) {
            const Attempt& attempt = attempts[slot];
            answers[attempt.target] = {
                true,
                static_cast<qint32>(
                    std::chrono::duration_cast<std::chrono::milliseconds>(at - attempt.started).count())};
        }
        ::closesocket(descriptors[slot].fd);
        descriptors[slot] = descriptors.back();
        descriptors.pop_back();
        attempts[slot] = attempts.back();
        attempts.pop_back();
    };

    while (next < targets.size() || !descriptors.empty()) {
        while (next < targets.size() && static_cast<qsizetype>(descriptors.size()) < MaxOpenAtOnce) {
            const qsizetype index = next++;
            const SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
            if (s == INVALID_SOCKET)
                continue;
            u_long nonBlocking = 1;
            ::ioctlsocket(s, FIONBIO, &nonBlocking);
            const linger reset{1, 0};
            ::setsockopt(s, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&reset), sizeof reset);
            sockaddr_in to{};
            to.sin_family = AF_INET;
            to.sin_port = htons(targets.at(index).port);
            to.sin_addr.s_addr = targets.at(index).address;
            const Clock::time_point started = Clock::now();
            const int result = ::connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to);
            const int error = result == 0 ? 0 : ::WSAGetLastError();
            if (result == 0 || error != WSAEWOULDBLOCK) {
                if (isAnswer(error, targets.at(index).refusalCounts))
                    answers[index] = {true, 0};
                ::closesocket(s);
                continue;
            }
            WSAPOLLFD descriptor{};
            descriptor.fd = s;
            descriptor.events = POLLWRNORM;
            descriptors.push_back(descriptor);
            attempts.push_back({index, started});
        }
        if (descriptors.empty())
            continue;

        const auto wait = std::max<Clock::duration>(deadline - Clock::now(), Clock::duration::zero());
        const int ready =
            ::WSAPoll(descriptors.data(), static_cast<ULONG>(descriptors.size()),
                      static_cast<INT>(std::chrono::ceil<std::chrono::milliseconds>(wait).count()));
        if (ready == SOCKET_ERROR)
            break;
        const Clock::time_point woke = Clock::now();
        for (size_t slot = descriptors.size(); slot-- > 0;) {
            if (descriptors[slot].revents == 0)
                continue;
            int error = 0;
            int length = sizeof error;
            ::getsockopt(descriptors[slot].fd, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error),
                         &length);
            finish(slot, isAnswer(error, targets.at(attempts[slot].target).refusalCounts), woke);
        }
        for (size_t slot = descriptors.size(); slot-- > 0;) {
            if (woke >= deadline)
                finish(slot, false, woke);
        }
    }
    for (const WSAPOLLFD& descriptor : descriptors)
        ::closesocket(descriptor.fd);
    return answers;
}

QList<OwnSubnet> ownSubnets()
{
    QList<OwnSubnet> subnets;
    ULONG size = 0;
    if (::GetIpAddrTable(nullptr, &size, FALSE) != ERROR_INSUFFICIENT_BUFFER || size == 0)
        return subnets;
    std::vector<char> buffer(size);
    auto* table = reinterpret_cast<MIB_IPADDRTABLE*>(buffer.data());
    if (::GetIpAddrTable(table, &size, FALSE) != NO_ERROR)
        return subnets;
    for (DWORD i = 0; i < table->dwNumEntries; ++i)
        subnets.append({table->table[i].dwAddr, table->table[i].dwMask});
    return subnets;
}
