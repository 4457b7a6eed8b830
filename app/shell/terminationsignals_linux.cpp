/*
 * Carries termination signals from the signal handler into the Qt event loop through a socket
 * pair. The handler writes a byte to one end; a notifier on the other end reads it and runs the
 * callback as ordinary code. QCoreApplication must exist before the call, and the callback runs
 * only while an event loop does.
 */
#include "shell/terminationsignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// The handler may only write to a descriptor; the event loop reads the other end.
int g_signalPipe[2] = {-1, -1};

extern "C" void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_signalPipe[0], &byte, 1);
}
} // namespace

void watchTerminationSignals(std::function<void()> onTerminate)
{
    // Only the first successful call counts; a later one returns here and its callback is dropped.
    if (g_signalPipe[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) != 0)
        return;
    auto* notifier =
        new QSocketNotifier(g_signalPipe[1], QSocketNotifier::Read, QCoreApplication::instance());
    // One byte is read per activation, so two signals can run the callback twice; it must bear
    // being repeated.
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [onTerminate = std::move(onTerminate)] {
        char byte;
        [[maybe_unused]] const ssize_t read = ::read(g_signalPipe[1], &byte, 1);
        onTerminate();
    });
    // Installed last, so the pair and the notifier are in place when the first signal arrives.
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signal, &action, nullptr);
}
