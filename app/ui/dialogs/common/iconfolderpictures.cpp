/*
 * Serves icon names and pixmaps from a folder of .ico files. The constructor scans the folder once
 * for the names, whereas iconPicture lists it again at each request and compares without regard to
 * case, so a lower-case name still finds a file in mixed case. hostPicture builds on iconPicture
 * and tries the offline partner first for a host that is not online.
 */
#include "ui/dialogs/common/iconfolderpictures.h"

#include "core/records.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

IconFolderPictures::IconFolderPictures(QString folder) : m_folder(std::move(folder))
{
    // QDir takes an empty path for the working directory, whose icons would otherwise be listed
    // here.
    if (m_folder.isEmpty())
        return;
    const QDir dir(m_folder);
    const QStringList files = dir.entryList({QStringLiteral("*.ico")}, QDir::Files, QDir::Name);
    for (const QString& file : files) {
        const QString name = file.toLower();
        // The offline half of a pair is no icon of its own.
        if (name.endsWith(QStringLiteral("_off.ico"))) {
            // The 8 characters of "_off.ico" are cut, so "pc_off.ico" looks for "pc_on.ico".
            // Without that partner the file stays in the list as an icon of its own.
            const QString partner = name.left(name.size() - 8) + QStringLiteral("_on.ico");
            if (files.contains(partner, Qt::CaseInsensitive))
                continue;
        }
        m_names.append(name);
    }
}

QString IconFolderPictures::defaultFolder()
{
    const QString beside = QCoreApplication::applicationDirPath();
    const QStringList candidates{beside + QStringLiteral("/ListIcons"),
                                 beside + QStringLiteral("/../share/quorvel/ListIcons")};
    for (const QString& candidate : candidates) {
        if (QFileInfo(candidate).isDir())
            return QDir::cleanPath(candidate);
    }
    return {};
}

QPixmap IconFolderPictures::iconPicture(const QString& iconName) const
{
    if (iconName.isEmpty() || m_folder.isEmpty())
        return {};
    const QDir dir(m_folder);
    for (const QString& file : dir.entryList({QStringLiteral("*.ico")}, QDir::Files)) {
        if (file.compare(iconName, Qt::CaseInsensitive) == 0)
            return QPixmap(dir.filePath(file));
    }
    return {};
}

QPixmap IconFolderPictures::hostPicture(const HostRecord& host, bool) const
{
    QString name = host.iconFile.toLower();
    if (host.state != StateOnline && name.endsWith(QStringLiteral("_on.ico"))) {
        // Cutting the 7 characters of "_on.ico" turns "pc_on.ico" into "pc_off.ico". If that gives
        // no picture, the online one is used.
        const QPixmap offline = iconPicture(name.left(name.size() - 7) + QStringLiteral("_off.ico"));
        if (!offline.isNull())
            return offline;
    }
    return iconPicture(name);
}
