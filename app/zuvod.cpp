#include "modes/headlessmodes.h"

// zuvod: every mode of zuvo that needs no window, without Qt Gui or Widgets, for servers, relays
// on small boards and cron.
int main(int argc, char* argv[])
{
    return HeadlessModes(CommandLine::Program::Headless, argc, argv).run().value_or(2);
}
