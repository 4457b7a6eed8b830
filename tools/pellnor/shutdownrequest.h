#pragma once

#include <QString>

// One request: what to do, to which computer, as whom.
struct ShutdownRequest
{
    QString action;
    QString computer;
    QString user; // empty: the tool's own credentials (a Kerberos ticket)
    QString password;
};

// Every field holds at most this many characters; a longer text is refused, never cut, so that a
// cut name can never reach another computer.
inline constexpr qsizetype MaxFieldLength = 199;
