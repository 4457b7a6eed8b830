#include "ui/icons/iconfolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

QStringList listIconSearchDirs()
{
    QStringList dirs;
    const auto add = [&dirs](const QString& dir) {
        const QString clean = QDir::cleanPath(dir);
        if (!dirs.contains(clean))
            dirs.append(clean);
    };
    if (QCoreApplication::instance()) {
        const QString exeDir = QCoreApplication::applicationDirPath();
        add(exeDir + QLatin1String("/ListIcons"));
        add(exeDir + QLatin1String("/../share/quorvel/ListIcons"));
    }
    add(QStringLiteral(ZUVO_INSTALL_DATA_DIR "/ListIcons"));
    return dirs;
}

QString findListIconsDir()
{
    for (const QString& dir : listIconSearchDirs()) {
        if (QFileInfo(dir).isDir())
            return dir;
    }
    return {};
}
