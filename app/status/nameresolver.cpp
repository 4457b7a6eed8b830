#include "status/nameresolver.h"

#include "core/addressutils.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

namespace {
// Look-ups mostly wait on the network; a few threads cover a home network's names.
constexpr qsizetype MaxLookupThreads = 16;
} // namespace

QStringList resolveNamesConcurrently(Services& services, const QStringList& names)
{
    QStringList addresses(names.size());
    QString* out = addresses.data(); // detached once, before the threads share it
    std::atomic<qsizetype> nextName{0};
    const auto work = [&] {
        for (qsizetype i = nextName++; i < names.size(); i = nextName++) {
            QString error;
            out[i] = resolveIpAddress(services, names.at(i), error);
        }
    };

    std::vector<std::thread> threads;
    const qsizetype wanted = std::min(names.size(), MaxLookupThreads) - 1;
    for (qsizetype t = 0; t < wanted; ++t) {
        try {
            threads.emplace_back(work);
        } catch (const std::system_error&) {
            break; // fewer threads only make it slower
        }
    }
    work(); // the calling thread takes its share too
    for (std::thread& thread : threads)
        thread.join();
    return addresses;
}
