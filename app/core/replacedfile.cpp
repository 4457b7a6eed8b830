#include "core/replacedfile.h"

#include <QDir>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace {

// What a file that is not a regular one is, for the reason shown.
QString kindOf(const QString& path)
{
#ifdef Q_OS_UNIX
    struct stat info = {};
    if (::stat(QFile::encodeName(path).constData(), &info) == 0) {
        if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode))
            return QStringLiteral("a device");
        if (S_ISFIFO(info.st_mode))
            return QStringLiteral("a FIFO");
        if (S_ISSOCK(info.st_mode))
            return QStringLiteral("a socket");
    }
#endif
    return QFileInfo(path).isDir() ? QStringLiteral("a folder") : QStringLiteral("a file of another kind");
}

} // namespace

QString ReplacedFile::target(const QString& path)
{
    QFileInfo info(path);
    // A loop of links ends somewhere; what it names then is no file of its own.
    for (int depth = 0; depth < 40 && info.isSymLink(); ++depth)
        info.setFile(info.symLinkTarget());
    return info.filePath();
}

QString ReplacedFile::whyNotRegular(const QString& path)
{
    const QString end = target(path);
    const QFileInfo info(end);
    if (info.isSymLink())
        return QStringLiteral("%1 is a loop of links, not a regular file").arg(path);
    if (!info.exists() || info.isFile())
        return {};
    const QString what = kindOf(end) + QStringLiteral(", not a regular file");
    if (end == path || QFileInfo(path).absoluteFilePath() == info.absoluteFilePath())
        return QStringLiteral("%1 is %2").arg(path, what);
    return QStringLiteral("%1 is a link to %2, which is %3").arg(path, end, what);
}

QString ReplacedFile::whyFolderUnwritable(const QString& path)
{
    const QString folder = QFileInfo(target(path)).absolutePath();
    const QFileInfo info(folder);
    // A folder still to be made is made by the save, which says itself why it could not.
    if (!info.exists() || (info.isDir() && info.isWritable()))
        return {};
    return QStringLiteral(
               "the folder %1 cannot be written to, and the file is only ever replaced whole, never "
               "rewritten in place, so it stays as it was. Save into a folder you can write to, "
               "or allow writing to this one")
        .arg(QDir::toNativeSeparators(folder));
}
