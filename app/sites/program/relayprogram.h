#pragma once

#include <QtGlobal>

class CommandLine;

// `zuvo --relay`: the relay of one site, without a window. It loads the settings and the hosts file
// (read only: a relay never writes them), connects to the broker with a kept session (commands queued
// while it was away arrive, unless expired) and a will that marks it offline, carries out the site's
// wake commands and publishes the states of the hosts of its subnets until SIGTERM or SIGINT. On the
// first start (the broker keeps no session for it) or a refused login it prints what the broker
// needs for it; with --check it only tests broker, login, ACL and LAN (RelayCheck).
class RelayProgram
{
public:
    enum ExitCode
    {
        Ended = 0,
        CheckFailed = 1, // --check: a check did not pass
        CannotRelay = 2,
    };

    // How long a broker keeps a relay's session (and the commands for it) while it is away.
    static constexpr quint32 SessionExpirySeconds = 7 * 24 * 3600;

    explicit RelayProgram(const CommandLine& commandLine) : m_commandLine(commandLine) {}

    int run(int& argc, char** argv);

private:
    const CommandLine& m_commandLine;
};
