#pragma once

#include <QString>

#include <optional>

// The terminal side of the tool: prompts, lines typed or piped in, echo off for passwords.
namespace Console {

bool inputIsTerminal();

// Writes `text` to standard output (or standard error) in the terminal's encoding and flushes.
void write(const QString& text);
void writeError(const QString& text);

// One line of standard input without its line end (LF or CR LF); no value at end of input.
// With `hidden` and a terminal, what is typed is not shown.
std::optional<QString> readLine(bool hidden);

// readLine() as the terminal gives it, without touching echo.
std::optional<QString> readPlainLine();

} // namespace Console
