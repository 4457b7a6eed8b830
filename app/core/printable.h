#pragma once

#include <QString>

// Text from outside (a hosts file, a name server, a peer) made safe to print on a terminal or to
// write as one line: every control character (C0, DEL and C1) and every bidirectional embedding,
// override or isolate character becomes "?", so the text can neither send escape sequences, break
// a line, forge a field nor reorder what is shown around it.
QString printableText(QString text);
