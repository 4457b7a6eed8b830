#pragma once

#include <QString>
#include <QStringList>

// Where the read-only language files live: lang/ in each of programDataFolders().
QStringList languageSearchDirs();
// Full path of a language file given by its bare name; the bare name when none is found.
// An absolute path, or a relative one that exists, is returned as it is.
QString resolveLanguageFile(const QString& fileName);
// The bare names of the "*.lng" files of the first search folder that has any, sorted.
QStringList availableLanguageFiles();
