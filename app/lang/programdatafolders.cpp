/*
 * Builds the ordered list of folders in which the program looks for its read-only data.
 */
#include "lang/programdatafolders.h"

#include <QCoreApplication>
#include <QDir>

QStringList programDataFolders(const QString& subfolder)
{
    const QString tail = subfolder.isEmpty() ? QString() : QLatin1Char('/') + subfolder;
    QStringList dirs;
    const auto add = [&dirs, &tail](const QString& dir) {
        // Cleaning first lets different spellings compare equal: /opt/bin/../share becomes
        // /opt/share. The comparison is by text, so symbolic links are not resolved.
        const QString clean = QDir::cleanPath(dir + tail);
        if (!dirs.contains(clean))
            dirs.append(clean);
    };
    // Without an application object the executable's folder is unknown.
    if (QCoreApplication::instance()) {
        const QString exeDir = QCoreApplication::applicationDirPath();
        add(exeDir);
        add(exeDir + QLatin1String("/../share/quorvel"));
    }
    add(QStringLiteral(ZUVO_INSTALL_DATA_DIR));
    add(QStringLiteral(ZUVO_SOURCE_DATA_DIR));
    return dirs;
}
