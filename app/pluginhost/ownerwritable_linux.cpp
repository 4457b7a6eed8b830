/*
 * Judges a path by one stat call, owner first and then the write bits; a path that cannot be
 * examined is answered with the system's error text.
 */
#include "pluginhost/ownerwritable.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

QString whyOthersCanChange(const QString& path)
{
    struct stat status = {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    if (status.st_uid != ::geteuid() && status.st_uid != 0)
        return QStringLiteral("owned by user %1").arg(status.st_uid);
    if (status.st_mode & S_IWOTH)
        return QStringLiteral("writable by everyone");
    // Mode 0775 ends here, 0777 already above, and 0755 passes both tests.
    if (status.st_mode & S_IWGRP)
        return QStringLiteral("writable by its group");
    return {};
}
