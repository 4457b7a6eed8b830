#pragma once

#include "shell/appcontext.h"

#include <QCoreApplication>

#include <memory>

class CommandLine;

// What a console report (`--status`, `--scan`) runs in: the application
// object with the program's identity, and the program's context with error
// lines on standard error, the log switches of the command line applied and
// the settings loaded (with no window to apply them to).
class ConsoleRun
{
public:
    ConsoleRun(int& argc, char** argv, const CommandLine& commandLine);

    AppContext& app() { return *m_app; }

private:
    QCoreApplication m_application;
    std::unique_ptr<AppContext> m_app; // built once the program's identity is set
};
