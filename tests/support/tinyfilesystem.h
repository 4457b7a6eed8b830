#pragma once

#include <QDir>
#include <QFile>
#include <QString>

#ifdef Q_OS_LINUX
#include <sched.h>
#include <sys/mount.h>
#endif

// A folder on a 16 KiB file system seen only by this process, so that a save
// can run out of space half-way; empty where that cannot be made (not Linux,
// no CAP_SYS_ADMIN). Must run while the process has a single thread.
inline QString makeTinyFileSystem(const QString& folder)
{
#ifdef Q_OS_LINUX
    if (!QDir().mkpath(folder) || unshare(CLONE_NEWNS) != 0 ||
        mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, "size=16k") != 0)
        return {};
    return folder;
#else
    Q_UNUSED(folder);
    return {};
#endif
}

inline void removeTinyFileSystem(const QString& folder)
{
#ifdef Q_OS_LINUX
    if (!folder.isEmpty())
        umount2(QFile::encodeName(folder).constData(), MNT_DETACH);
#else
    Q_UNUSED(folder);
#endif
}

// Writes `path` until the file system is full.
inline void fillUp(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return;
    const QByteArray block(512, 'x');
    while (file.write(block) > 0) {
    }
}
