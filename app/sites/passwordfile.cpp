/*
 * Reads a password from the first line of a file after checking the file's type and permissions.
 * Each refusal fills the caller's error text, which must therefore not be null, and returns no
 * value; an empty file gives an empty password instead.
 */
#include "sites/passwordfile.h"

#include <QFile>
#include <QFileInfo>

std::optional<QByteArray> readPasswordFile(const QString& path, QString* error)
{
    const auto fail = [error](const QString& why) -> std::optional<QByteArray> {
        *error = why;
        return std::nullopt;
    };
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile())
        return fail(QStringLiteral("the password file %1 is no regular file").arg(path));
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                      QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    // One such bit is enough: mode 0640 is refused for its group read bit, 0600 passes.
    if (info.permissions() & others)
        return fail(QStringLiteral("the password file %1 may be read or changed by others than its owner "
                                   "(chmod 600 it)")
                        .arg(path));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("the password file %1 cannot be read: %2").arg(path, file.errorString()));
    QByteArray line = file.read(4096);
    const qsizetype end = line.indexOf('\n');
    if (end >= 0)
        line.truncate(end);
    // A file with CR LF line ends would otherwise add an invisible character to the password.
    if (line.endsWith('\r'))
        line.chop(1);
    return line;
}
