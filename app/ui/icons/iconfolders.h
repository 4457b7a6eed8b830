#pragma once

#include <QString>
#include <QStringList>

// Where the host icons live, in search order: ListIcons/ beside the
// executable, the share folder relative to it, the installed share folder.
QStringList listIconSearchDirs();
// The first of them that exists; empty when none does.
QString findListIconsDir();
