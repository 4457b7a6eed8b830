#pragma once

class CommandLine;

// The program without a display: the command-line actions of a run with
// "/Close" on a core application, so that it works from cron or ssh.
// Questions take their safe default and are logged.
class HeadlessProgram
{
public:
    explicit HeadlessProgram(const CommandLine& commandLine) : m_commandLine(commandLine) {}

    int run(int& argc, char** argv);

private:
    const CommandLine& m_commandLine;
};
