#include "status/echochannel.h"

// clang-format off
#include <winsock2.h>
#include <windows.h>
#include <winternl.h>
#include <iphlpapi.h>
#include <icmpapi.h>
// clang-format on

#include <vector>

// Windows: the system's ICMP echo service. Every request is started with
// IcmpSendEcho2 and completes through an APC, so all of a round run at once.
namespace {

struct Request
{
    std::vector<unsigned char> buffer;
    EchoChannel::Reply* reply = nullptr;
    qsizetype* pending = nullptr;
};

void NTAPI onReply(PVOID context, PIO_STATUS_BLOCK, ULONG)
{
    auto* request = static_cast<Request*>(context);
    if (IcmpParseReplies(request->buffer.data(), static_cast<DWORD>(request->buffer.size())) > 0) {
        const auto* echo = reinterpret_cast<const ICMP_ECHO_REPLY*>(request->buffer.data());
        if (echo->Status == IP_SUCCESS)
            *request->reply = {true, true, static_cast<qint32>(echo->RoundTripTime)};
    }
    --*request->pending;
}

// The Windows SDK declares IcmpSendEcho2's callback as PIO_APC_ROUTINE, MinGW as FARPROC:
// take the type from the declaration itself.
template <typename> struct ApcParameter;
template <typename Result, typename Handle, typename Event, typename Routine, typename... Rest>
struct ApcParameter<Result(WINAPI*)(Handle, Event, Routine, Rest...)>
{
    using type = Routine;
};
using ApcRoutine = ApcParameter<decltype(&IcmpSendEcho2)>::type;

} // namespace

struct EchoChannel::Impl
{
    HANDLE handle = INVALID_HANDLE_VALUE;

    ~Impl()
    {
        if (handle != INVALID_HANDLE_VALUE)
            IcmpCloseHandle(handle);
    }
};

EchoChannel::EchoChannel(std::unique_ptr<Impl> impl) : d(std::move(impl)) {}
EchoChannel::~EchoChannel() = default;

EchoChannel::Kind EchoChannel::kind() const
{
    return Kind::Raw;
}

std::unique_ptr<EchoChannel> EchoChannel::open(QString& why)
{
    auto impl = std::make_unique<Impl>();
    impl->handle = IcmpCreateFile();
    if (impl->handle == INVALID_HANDLE_VALUE) {
        why = QStringLiteral("The ICMP echo service cannot be opened (system error ") +
              QString::number(GetLastError()) + QStringLiteral("), so every host will show Offline.");
        return nullptr;
    }
    return std::unique_ptr<EchoChannel>(new EchoChannel(std::move(impl)));
}

QList<EchoChannel::Reply> EchoChannel::exchange(const QList<quint32>& addresses, QByteArrayView payload,
                                                qint32 timeoutMs)
{
    QList<Reply> replies(addresses.size());
    std::vector<Request> requests(static_cast<size_t>(addresses.size()));
    qsizetype pending = 0;
    QByteArray data = payload.toByteArray();
    for (qsizetype i = 0; i < addresses.size(); ++i) {
        Request& request = requests[static_cast<size_t>(i)];
        // The reply record, the returned data and room for an ICMP error, as the service asks.
        request.buffer.resize(sizeof(ICMP_ECHO_REPLY) + static_cast<size_t>(data.size()) + 8 + 250);
        request.reply = &replies[i];
        replies[i].probed = true; // the echo service takes every request
        request.pending = &pending;
        const DWORD started = IcmpSendEcho2(
            d->handle, nullptr, reinterpret_cast<ApcRoutine>(&onReply), &request, addresses.at(i),
            data.data(), static_cast<WORD>(data.size()), nullptr, request.buffer.data(),
            static_cast<DWORD>(request.buffer.size()), static_cast<DWORD>(qMax(timeoutMs, 0)));
        if (started == 0 && GetLastError() == ERROR_IO_PENDING)
            ++pending;
    }
    // Every request ends within its own time-out; wait for all so that no APC
    // outlives the buffers it writes to.
    while (pending > 0)
        SleepEx(INFINITE, TRUE);
    return replies;
}
