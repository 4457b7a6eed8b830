#pragma once

class CommandLine;

// `zuvo --scan [--subnet A.B.C] [--save FILE]`: the network scanner without a
// window. Prints one line per host found, sorted by address: address, MAC,
// manufacturer (from the MAC resolver plug-in when one is installed, else
// empty) and name, separated by tabs. With --save the hosts are written as a
// hosts file; lines without a valid MAC are left out of it (nobody can be
// asked) and an existing file is never replaced.
class ScanReport
{
public:
    enum ExitCode
    {
        Scanned = 0,
        NotSaved = 1, // the scan ran but --save could not write the file
        NoNetworkCard = 2,
    };

    explicit ScanReport(const CommandLine& commandLine) : m_commandLine(commandLine) {}

    int run(int& argc, char** argv);

private:
    const CommandLine& m_commandLine;
};
