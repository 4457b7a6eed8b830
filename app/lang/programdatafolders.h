#pragma once

#include <QString>
#include <QStringList>

// Where the program's read-only files live, in search order: beside the executable, the share
// folder relative to it, the installed share folder, and last data/ of the source tree so that a
// build runs uninstalled. With `subfolder` each of these gets it appended. The folders need not
// exist; each appears once.
QStringList programDataFolders(const QString& subfolder = {});
