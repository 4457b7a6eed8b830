/*
 * Maps bare file names to paths inside one folder and back, lists the hosts files there and checks
 * typed names. The cleaned folder path is the only state, and listings are not cached. nameProblem
 * and xmlFileName both trim, so the name that was checked is the one that gets the extension.
 */
#include "ui/hostsfilewindow/hostsfolder.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

HostsFolder::HostsFolder() : HostsFolder(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)) {}

HostsFolder::HostsFolder(QString path) : m_path(QDir::cleanPath(path)) {}

bool HostsFolder::ensureExists() const
{
    // QDir takes an empty path as the current directory, so an empty m_path has to fail before
    // mkpath.
    return !m_path.isEmpty() && QDir().mkpath(m_path);
}

QStringList HostsFolder::fileNames() const
{
    QDir dir(m_path);
    dir.setNameFilters({QStringLiteral("*.xml"), QStringLiteral("*.mp")});
    dir.setFilter(QDir::Files | QDir::Readable);
    dir.setSorting(QDir::Name | QDir::IgnoreCase);
    return dir.entryList();
}

QString HostsFolder::filePath(const QString& name) const
{
    return QDir(m_path).filePath(name);
}

QString HostsFolder::nameOf(const QString& path) const
{
    if (path.isEmpty())
        return {};
    // Only the direct parent counts: with the folder /data, "/data/a.xml" gives "a.xml" and
    // "/data/sub/a.xml" gives an empty string.
    const QFileInfo info(path);
    return QDir::cleanPath(info.absolutePath()) == QDir::cleanPath(QDir(m_path).absolutePath())
               ? info.fileName()
               : QString();
}

QString HostsFolder::nameProblem(const QString& name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("Please enter a name for the file.");
    if (trimmed.contains(QLatin1Char('/')) || trimmed.contains(QLatin1Char('\\')))
        return QStringLiteral("\"%1\" is not a file name: a name must not contain \"/\" or \"\\\".")
            .arg(trimmed);
    if (trimmed == QLatin1String(".") || trimmed == QLatin1String(".."))
        return QStringLiteral("\"%1\" cannot be used as a file name.").arg(trimmed);
    if (trimmed.contains(QChar(0)))
        return QStringLiteral("A file name must not contain a NUL character.");
    return {};
}

QString HostsFolder::xmlFileName(const QString& typedName)
{
    const QString trimmed = typedName.trimmed();
    // "office" becomes "office.xml", "office.XML" stays, and "office.mp" becomes "office.mp.xml".
    return trimmed.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive) ? trimmed
                                                                        : trimmed + QLatin1String(".xml");
}
