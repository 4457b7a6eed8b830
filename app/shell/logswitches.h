#pragma once

class CommandLine;
class LogWriter;

// "/LogFile" and "/LogLevel" (a level outside -2 to 3, or no number, gives 0),
// and a warning for every word of the command line that belongs to no switch.
void applyLogSwitches(LogWriter& log, const CommandLine& commandLine);
