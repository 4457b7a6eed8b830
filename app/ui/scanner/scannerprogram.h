#pragma once

class CommandLine;

// `zuvo --scan-window`: the network scanner window on its own, with the
// settings and language of the program, until the hosts-file selection opens it.
class ScannerProgram
{
public:
    explicit ScannerProgram(const CommandLine& commandLine) : m_commandLine(commandLine) {}

    int run(int& argc, char** argv);

private:
    const CommandLine& m_commandLine;
};
