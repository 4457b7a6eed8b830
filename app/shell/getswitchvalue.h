#pragma once

#include <QString>

// The value of a switch in a command line given as one text.
//
// Without a value the result is "1" when the switch occurs anywhere (so a
// longer word that begins with it counts too), else empty. With a value it
// is the text after the first "switch + separator", up to the character
// before the next "/" or to the end; a missing or empty value gives
// sDefault, an error the empty text. Unless bCaseSensitive both texts are
// compared, and the value returned, in lower case. An empty sCommandLine
// stands for the program's own command line.
QString GetSwitchValue(const QString& sSwitch, QString sCommandLine, bool bHasValue, bool bCaseSensitive,
                       const QString& sDefault, const QString& sSeparator);
