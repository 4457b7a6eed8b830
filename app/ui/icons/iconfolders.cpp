/*
 * Finds the icon folder by trying the ListIcons candidates in order and taking the first that is a
 * directory.
 */
#include "ui/icons/iconfolders.h"

#include "lang/programdatafolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

QStringList listIconSearchDirs()
{
    return programDataFolders(QStringLiteral("ListIcons"));
}

QString findListIconsDir()
{
    for (const QString& dir : listIconSearchDirs()) {
        if (QFileInfo(dir).isDir())
            return dir;
    }
    return {};
}
