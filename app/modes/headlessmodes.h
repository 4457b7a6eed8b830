#pragma once

#include "shell/commandline.h"

#include <optional>

// The command line of both programs: zuvo and zuvod answer --help, --version and a misused switch
// alike and run every mode that needs no window through this one path, so a cron job or a service
// behaves the same whichever of the two it starts.
class HeadlessModes
{
public:
    HeadlessModes(CommandLine::Program program, int argc, char* argv[]);

    // The exit code of a mode that needs no window, run to its end; empty when the arguments ask
    // for the window (only zuvo has one).
    std::optional<int> run();

    const CommandLine& commandLine() const { return m_commandLine; }

private:
    CommandLine::Program m_program;
    int m_argc;
    char** m_argv;
    CommandLine m_commandLine;
};
