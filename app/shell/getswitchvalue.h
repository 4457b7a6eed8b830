#pragma once

#include <QString>

// The value of a switch in a command line given as one text.
//
// Without a value the result is "1" when the switch occurs anywhere (so a
// longer word that begins with it counts too), else empty. With a value it
// is the text after the first "switch + separator", up to the character
// before the next "/" or to the end; a missing or empty value gives
// defaultValue, an error the empty text. Unless caseSensitive both texts are
// compared, and the value returned, in lower case. An empty commandLine
// stands for the program's own command line.
QString switchValue(const QString& switchName, QString commandLine, bool hasValue, bool caseSensitive,
                    const QString& defaultValue, const QString& separator);
