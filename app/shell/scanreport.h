#pragma once

class CommandLine;

// `zuvo --scan [--subnet A.B.C] [--save FILE]`: the network scanner without a
// window. Prints one line per host found, sorted by address: address, MAC,
// manufacturer (from the MAC resolver plug-in when one is installed, else
// empty) and name, separated by tabs, control characters as "?". With --save
// the hosts found are written as a hosts file; hosts without a valid MAC are
// left out of it (nobody can be asked), and neither an existing file nor a
// symbolic link is ever replaced.
class ScanReport
{
public:
    enum ExitCode
    {
        Scanned = 0,
        NotSaved = 1,      // the scan ran but --save could not write the file
        NoNetworkCard = 2, // also a --subnet that is no network of hosts (loopback, 0.x, multicast, reserved)
        NotScanned = 3,    // the sweep could not send (no route to the network)
    };

    explicit ScanReport(const CommandLine& commandLine) : m_commandLine(commandLine) {}

    int run(int& argc, char** argv);

private:
    const CommandLine& m_commandLine;
};
