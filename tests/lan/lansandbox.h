#pragma once

#include <QList>
#include <QString>

#include <utility>

// The process-wide half of the virtual LAN: moves the whole test process
// into network and mount namespaces of its own, so that nothing it sends can
// leave the machine and nothing it names can clash with another test.
//
// Inside the sandbox:
// - the only interfaces are loopback (up) and what VirtualLan adds;
// - /etc/hosts and /etc/resolv.conf are private copies: names resolve only
//   from setHostsEntries(), and the DNS server is 127.0.0.1 (nothing listens,
//   so unknown names fail at once and no query leaves the namespace);
// - /run/netns is a private tmpfs, so named namespaces cannot collide with
//   another test's and vanish with the process even if it crashes.
//
// Needs root (CAP_SYS_ADMIN); without it the sandbox stays off and reason()
// says why, for a QSKIP.
class LanSandbox
{
public:
    // Call first thing in main(), before any thread exists (unshare of the
    // mount namespace refuses multi-threaded processes). True when active.
    static bool enter();

    static bool active();
    // Why the sandbox is not active; empty when it is.
    static QString reason();

    // A test that needs the sandbox skips outside it and notes that here, so that its program
    // ends with SkippedExitCode and CTest reports it skipped (SKIP_RETURN_CODE), not passed.
    static constexpr int SkippedExitCode = 77;
    static void noteSkipped();
    // What main() returns after the tests: the failures of qExec() when there are any (never
    // SkippedExitCode), else SkippedExitCode when a test skipped for the LAN, else 0.
    static int exitCode(int failures);

    // Replaces the private /etc/hosts: localhost and this machine's name
    // (127.0.0.1) plus the given (name, address) pairs. Processes started in
    // the LAN's hosts see the same file. False outside the sandbox.
    static bool setHostsEntries(const QList<std::pair<QString, QString>>& entries);
};
