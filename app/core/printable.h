#pragma once

#include <QString>

// Text from outside (a server's answer, a name, a file) as a terminal or a log may show it: the
// control characters C0, DEL and C1, and the bidirectional overrides and isolates (U+202A to
// U+202E, U+2066 to U+2069), which would move the cursor, retitle or clear the terminal, forge
// lines, or reorder what the reader sees, each become "?".
QString printableText(const QString& text);
