#pragma once

#include <QtGlobal>

class CommandLine;

// `zuvo --relay`: the relay of one site, without a window. It loads the settings and the hosts file
// (read only: a relay never writes them), connects to the broker with a kept session (commands queued
// while it was away arrive, unless expired) and a will that marks it offline, carries out the site's
// wake commands and publishes the states of the hosts of its subnets until SIGTERM or SIGINT.
class RelayProgram
{
public:
    enum ExitCode
    {
        Ended = 0,
        CannotRelay = 2,
    };

    // How long a broker keeps a relay's session (and the commands for it) while it is away.
    static constexpr quint32 SessionExpirySeconds = 7 * 24 * 3600;

    explicit RelayProgram(const CommandLine& commandLine) : m_commandLine(commandLine) {}

    int run(int& argc, char** argv);

private:
    const CommandLine& m_commandLine;
};
