/*
 * Sorts the command line into usage, dialog, request or bad arguments, first by the number of
 * arguments and then by their length. It does not check whether the action exists.
 */
#include "arguments.h"

using namespace Qt::Literals::StringLiterals;

Invocation parseArguments(const QStringList& arguments)
{
    Invocation invocation;
    const qsizetype count = arguments.size();
    if (count == 0)
        return invocation;
    // Only a lone -d opens the dialog; with a second argument it is taken as the action of a
    // request.
    if (count == 1 && arguments.first() == "-d"_L1) {
        invocation.kind = Invocation::Kind::Dialog;
        return invocation;
    }
    // Set in advance, so that each early return below reports a refusal.
    invocation.kind = Invocation::Kind::BadArguments;
    if (count == 1 || count > 4) {
        invocation.problem = u"expected: options computer [user] [password]"_s;
        return invocation;
    }
    for (const QString& argument : arguments) {
        // An argument of exactly MaxFieldLength characters is still accepted.
        if (argument.size() > MaxFieldLength) {
            invocation.problem = u"an argument is longer than %1 characters"_s.arg(MaxFieldLength);
            return invocation;
        }
    }
    invocation.kind = Invocation::Kind::Request;
    invocation.request.action = arguments.at(0);
    invocation.request.computer = arguments.at(1);
    // Depends on the count alone, so an empty user argument still counts as given.
    invocation.userGiven = count >= 3;
    if (invocation.userGiven)
        invocation.request.user = arguments.at(2);
    invocation.passwordGiven = count == 4;
    if (invocation.passwordGiven)
        invocation.request.password = arguments.at(3);
    return invocation;
}
