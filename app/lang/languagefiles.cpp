/*
 * Finds language files by searching the program data folders in order, either for one given name
 * or for a list to choose from.
 */
#include "lang/languagefiles.h"

#include "lang/programdatafolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

QStringList languageSearchDirs()
{
    return programDataFolders(QStringLiteral("lang"));
}

QString resolveLanguageFile(const QString& fileName)
{
    if (fileName.isEmpty() || QDir::isAbsolutePath(fileName) || QFileInfo::exists(fileName))
        return fileName;
    for (const QString& dir : languageSearchDirs()) {
        const QString candidate = QDir(dir).filePath(fileName);
        // A directory of that name is passed over.
        if (QFileInfo(candidate).isFile())
            return candidate;
    }
    return fileName;
}

QStringList availableLanguageFiles()
{
    for (const QString& dir : languageSearchDirs()) {
        const QStringList files = QDir(dir).entryList({QStringLiteral("*.lng")}, QDir::Files | QDir::Readable,
                                                      QDir::Name | QDir::IgnoreCase);
        // Folders are not merged: a later one counts only when those before it have no readable
        // match.
        if (!files.isEmpty())
            return files;
    }
    return {};
}
