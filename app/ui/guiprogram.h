#pragma once

class CommandLine;

// The program with its window, on a widgets application.
class GuiProgram
{
public:
    explicit GuiProgram(const CommandLine& commandLine) : m_commandLine(commandLine) {}

    int run(int& argc, char** argv);

private:
    const CommandLine& m_commandLine;
};
