#include "modes/headlessmodes.h"

#include "serve/program/serveprogram.h"
#include "serve/program/tokencommands.h"
#include "shell/headlessprogram.h"
#include "shell/scanreport.h"
#include "shell/statusreport.h"
#include "sites/program/relayprogram.h"

#include <cstdio>

namespace {

void print(FILE* stream, const QString& text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
}

QStringList argumentsOf(int argc, char* argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}

} // namespace

HeadlessModes::HeadlessModes(CommandLine::Program program, int argc, char* argv[])
    : m_program(program), m_argc(argc), m_argv(argv),
      m_commandLine(CommandLine::parse(argumentsOf(argc, argv)))
{}

std::optional<int> HeadlessModes::run()
{
    const QString name = CommandLine::programName(m_program);
    if (!m_commandLine.error().isEmpty()) {
        print(stderr,
              QStringLiteral("%1: %2\n\n").arg(name, m_commandLine.error()) + CommandLine::usage(m_program));
        return 2;
    }
    if (m_commandLine.wantsHelp()) {
        print(stdout, CommandLine::usage(m_program));
        return 0;
    }
    if (m_commandLine.wantsVersion()) {
        print(stdout, QStringLiteral("%1 (Quorvel) %2\n").arg(name, QStringLiteral(ZUVO_VERSION)));
        return 0;
    }
    if (m_commandLine.wantsTokenCommand())
        return TokenCommands(m_commandLine).run(m_argc, m_argv);
    if (m_commandLine.wantsServe())
        return ServeProgram(m_commandLine).run(m_argc, m_argv);
    if (m_commandLine.wantsRelay())
        return RelayProgram(m_commandLine).run(m_argc, m_argv);
    if (m_commandLine.wantsStatus())
        return StatusReport(m_commandLine).run(m_argc, m_argv);
    if (m_commandLine.wantsScan())
        return ScanReport(m_commandLine).run(m_argc, m_argv);
    // With "/Close" no window is ever shown, so none is needed.
    if (m_commandLine.has(CommandLine::Switch::Close))
        return HeadlessProgram(m_commandLine).run(m_argc, m_argv);
    if (m_program == CommandLine::Program::Headless) {
        print(stderr,
              QStringLiteral("zuvod: this needs the window, which zuvo opens: give zuvod /Close with the "
                             "actions, or --status, --scan, --serve or --relay (zuvod --help lists "
                             "them all).\n"));
        return 2;
    }
    return std::nullopt;
}
