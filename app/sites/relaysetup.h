#pragma once

#include <QString>
#include <QStringList>

// What a broker needs for the relay of one site: its user in the password file and the ACL lines
// that let it read its commands and write its states, its word and its answers, nothing else.
namespace RelaySetup {

// The relay's user: the one of the broker address, else relay-SITE.
QString userFor(const QString& brokerUserName, const QString& site);
// The ACL block of the user, one line each ("user relay-branch", "topic read quorvel/branch/cmd/#", ...).
QStringList aclLines(const QString& site, const QString& user);
// The line that sets the user's password on the broker (it asks for it on the terminal).
QString passwordCommand(const QString& user);
// Both, as a relay prints them on its first start.
QString hint(const QString& site, const QString& user);

} // namespace RelaySetup
