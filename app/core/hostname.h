#pragma once

#include <QString>

// A host's name as the program keeps it: every control character (C0, DEL, C1) and the
// non-characters U+FFFE and U+FFFF become a blank. The window would show them as boxes and
// the hosts files cannot hold them, so a name is cleaned once, where it enters the tables,
// and the window shows what the file keeps.
QString cleanHostName(const QString& name);
