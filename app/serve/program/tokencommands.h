#pragma once

class CommandLine;

// `zuvo --add-token NAME [--read-only]`, `--list-tokens`, `--remove-token NAME`:
// the web server's access tokens, kept in the config folder as hashes.
class TokenCommands
{
public:
    explicit TokenCommands(const CommandLine& commandLine) : m_commandLine(commandLine) {}

    // 0 when the command worked, 2 when it did not (the reason on standard error).
    int run(int& argc, char** argv);

private:
    const CommandLine& m_commandLine;
};
