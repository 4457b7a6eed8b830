#include "console.h"

#include <io.h>
#include <windows.h>

namespace Console {

bool inputIsTerminal()
{
    return _isatty(_fileno(stdin)) != 0;
}

std::optional<QString> readLine(bool hidden)
{
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    if (!hidden || !GetConsoleMode(input, &mode))
        return readPlainLine();
    SetConsoleMode(input, mode & ~DWORD(ENABLE_ECHO_INPUT));
    std::optional<QString> line = readPlainLine();
    SetConsoleMode(input, mode);
    write(QStringLiteral("\n"));
    return line;
}

} // namespace Console
