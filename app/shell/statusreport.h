#pragma once

class CommandLine;

// `zuvo --status [--wake-file FILE]`: probes every host of the hosts file
// once, all at the same time, and prints one line per host: name, IP
// address, state and round-trip time, separated by tabs. Needs no display.
class StatusReport
{
public:
    enum ExitCode
    {
        AllAnswered = 0,
        SomeSilent = 1,
        NoHostsFile = 2,
    };

    // How long the broker may take to hand over the states of the sites' hosts.
    static constexpr int RetainedStatesMs = 5000;

    explicit StatusReport(const CommandLine& commandLine) : m_commandLine(commandLine) {}

    int run(int& argc, char** argv);

private:
    const CommandLine& m_commandLine;
};
