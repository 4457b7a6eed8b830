#pragma once

#include "shutdownrequest.h"

#include <QStringList>

// What the command line asks for.
struct Invocation
{
    enum class Kind
    {
        Usage,        // no arguments
        Dialog,       // "-d" alone
        Request,      // action computer [user [password]]
        BadArguments, // anything else: code 87
    };

    Kind kind = Kind::Usage;
    ShutdownRequest request;
    bool userGiven = false;
    bool passwordGiven = false; // the old form with the password on the command line
    QString problem;            // why the arguments were refused, for standard error
};

// `arguments` without the program name.
Invocation parseArguments(const QStringList& arguments);
