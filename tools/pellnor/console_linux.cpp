#include "console.h"

#include <csignal>
#include <termios.h>
#include <unistd.h>

namespace Console {

namespace {
termios g_savedTerminal;
volatile std::sig_atomic_t g_echoIsOff = 0;

void restoreEcho()
{
    if (g_echoIsOff)
        tcsetattr(STDIN_FILENO, TCSANOW, &g_savedTerminal);
    g_echoIsOff = 0;
}

// Ctrl-C while a password is typed must not leave the terminal without echo.
void onInterrupt(int signal)
{
    restoreEcho();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}
} // namespace

bool inputIsTerminal()
{
    return isatty(STDIN_FILENO) == 1;
}

std::optional<QString> readLine(bool hidden)
{
    if (!hidden || !inputIsTerminal() || tcgetattr(STDIN_FILENO, &g_savedTerminal) != 0)
        return readPlainLine();
    termios quiet = g_savedTerminal;
    quiet.c_lflag &= ~tcflag_t(ECHO);
    quiet.c_lflag |= ECHONL;
    auto* previous = std::signal(SIGINT, onInterrupt);
    g_echoIsOff = tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
    std::optional<QString> line = readPlainLine();
    restoreEcho();
    std::signal(SIGINT, previous);
    return line;
}

} // namespace Console
