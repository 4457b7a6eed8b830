#include "modes/headlessmodes.h"
#include "ui/guiprogram.h"
#include "ui/scanner/scannerprogram.h"

#include <cstdio>

namespace {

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
    HeadlessModes modes(CommandLine::Program::Window, argc, argv);
    if (const std::optional<int> code = modes.run())
        return *code;
    if (!displayAvailable()) {
        std::fputs("zuvo: no display available (DISPLAY is not set). Start it in a desktop session, use its "
                   "command-line actions with /Close, zuvo --status, or zuvod.\n",
                   stderr);
        return 2;
    }
    if (modes.commandLine().wantsScanWindow())
        return ScannerProgram(modes.commandLine()).run(argc, argv);
    return GuiProgram(modes.commandLine()).run(argc, argv);
}
