/*
 * Turns the command line into one mode of the program and returns that mode's exit code. The
 * arguments are parsed once, and the first matching request wins, from help and version through
 * the commands and services to the windows. Each mode object gets the parsed result together with
 * the raw argc and argv. Modes that need no window come before the display check, so they also run
 * on a machine without a desktop session.
 */
#include "serve/program/serveprogram.h"
#include "serve/program/tokencommands.h"
#include "shell/commandline.h"
#include "shell/headlessprogram.h"
#include "shell/scanreport.h"
#include "shell/statusreport.h"
#include "sites/program/relayprogram.h"
#include "ui/guiprogram.h"
#include "ui/scanner/scannerprogram.h"

#include <cstdio>

namespace {

void print(FILE* stream, const QString& text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
}

QStringList argumentsOf(int argc, char* argv[])
{
    QStringList arguments;
    // Starts at 1 because argv[0] is the program's own name, not an argument.
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}

// Qt aborts with a toolkit error when no display can be reached; say it plainly instead.
bool displayAvailable()
{
#ifdef Q_OS_WIN
    return true;
#else
    // QT_QPA_PLATFORM counts too, since it can select a platform plug-in such as offscreen that
    // needs no display server.
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
#endif
}

} // namespace

int main(int argc, char* argv[])
{
    const CommandLine commandLine = CommandLine::parse(argumentsOf(argc, argv));
    if (!commandLine.error().isEmpty()) {
        print(stderr, QStringLiteral("zuvo: %1\n\n").arg(commandLine.error()) + CommandLine::usage());
        // A bad command line and a missing display both exit with 2; help and version exit with 0.
        return 2;
    }
    if (commandLine.wantsHelp()) {
        print(stdout, CommandLine::usage());
        return 0;
    }
    if (commandLine.wantsVersion()) {
        print(stdout, QStringLiteral("zuvo (Quorvel) %1\n").arg(QStringLiteral(ZUVO_VERSION)));
        return 0;
    }
    if (commandLine.wantsTokenCommand())
        return TokenCommands(commandLine).run(argc, argv);
    if (commandLine.wantsServe())
        return ServeProgram(commandLine).run(argc, argv);
    if (commandLine.wantsRelay())
        return RelayProgram(commandLine).run(argc, argv);
    if (commandLine.wantsStatus())
        return StatusReport(commandLine).run(argc, argv);
    if (commandLine.wantsScan())
        return ScanReport(commandLine).run(argc, argv);
    // With "/Close" no window is ever shown, so none is needed.
    if (commandLine.has(CommandLine::Switch::Close))
        return HeadlessProgram(commandLine).run(argc, argv);
    // Must stay ahead of both window modes below, as Qt would abort the process before they could
    // report anything.
    if (!displayAvailable()) {
        print(stderr,
              QStringLiteral("zuvo: no display available (DISPLAY is not set). Start it in a desktop "
                             "session, use its command-line actions with /Close, or zuvo --status.\n"));
        return 2;
    }
    if (commandLine.wantsScanWindow())
        return ScannerProgram(commandLine).run(argc, argv);
    return GuiProgram(commandLine).run(argc, argv);
}
