#include "lang/languagefiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

QStringList languageSearchDirs()
{
    QStringList dirs;
    const auto add = [&dirs](const QString& dir) {
        const QString clean = QDir::cleanPath(dir);
        if (!dirs.contains(clean))
            dirs.append(clean);
    };
    // Without an application object the executable's folder is unknown.
    if (QCoreApplication::instance()) {
        const QString exeDir = QCoreApplication::applicationDirPath();
        add(exeDir + QLatin1String("/lang"));
        add(exeDir + QLatin1String("/../share/quorvel/lang"));
    }
    add(QStringLiteral(ZUVO_INSTALL_DATA_DIR "/lang"));
    add(QStringLiteral(ZUVO_SOURCE_DATA_DIR "/lang"));
    return dirs;
}

QString resolveLanguageFile(const QString& fileName)
{
    if (fileName.isEmpty() || QDir::isAbsolutePath(fileName) || QFileInfo::exists(fileName))
        return fileName;
    for (const QString& dir : languageSearchDirs()) {
        const QString candidate = QDir(dir).filePath(fileName);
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
        if (!files.isEmpty())
            return files;
    }
    return {};
}
