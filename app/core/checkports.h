#pragma once

#include <QList>
#include <QString>

// The TCP ports a host is checked on besides the echo request, as the user
// types them ("22,3389,445"): numbers 1 to 65535 separated by commas or blanks.
using CheckPortList = QList<quint16>;

// At most this many ports per host: each one is a connection per pass.
constexpr qsizetype MaxCheckPorts = 16;

// The ports of `text` in the order given, each once. False (and `ports`
// untouched) for anything else: a word, 0, a number above 65535, too many ports.
bool parseCheckPorts(const QString& text, CheckPortList& ports);

// The stored form: "22,3389,445"; empty for no ports.
QString formatCheckPorts(const CheckPortList& ports);

// The valid ports of a stored text, for readers that must not fail on a
// hand-edited value: a bad entry is left out.
CheckPortList readCheckPorts(const QString& text);
