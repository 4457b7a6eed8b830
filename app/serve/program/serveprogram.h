#pragma once

#include <QHostAddress>
#include <QString>

class CommandLine;

// `zuvo --serve`: the web page and REST API without a window. The hosts
// file is loaded, the status cycle and the wake timers run, and the server
// answers until SIGTERM or SIGINT end the program through its normal exit,
// which saves the hosts file and the settings.
class ServeProgram
{
public:
    enum ExitCode
    {
        Ended = 0,
        CannotServe = 2,
    };

    static constexpr quint16 DefaultPort = 8787;

    explicit ServeProgram(const CommandLine& commandLine) : m_commandLine(commandLine) {}

    int run(int& argc, char** argv);

    // "ADDR:PORT", "[IPv6]:PORT" or "ADDR"; false for anything else.
    static bool parseListen(const QString& text, QHostAddress* address, quint16* port);

private:
    const CommandLine& m_commandLine;
};
